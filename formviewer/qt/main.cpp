// FormViewer: the form application, on the host that the toolkit's window
// system allows: when Qt runs on X11, the Wayland desktop (the form on
// XWayland) or the live X11 desktop, else the simulated host with a moving
// demo desktop.
#include <float.h>

#include <cstdlib>
#include <memory>
#include <span>

#include <QApplication>
#include <QGuiApplication>

#include "ApplicationIdentity.h"
#include "MainThreadMessageBoxes.h"
#include "QtMainUnitFrm.h"
#include "SkyriftEngine.h"
#include "hosts/HostChoice.h"

using TMainUnitFrm = TQtMainUnitFrm<TSkyriftEngine>;

namespace {

// The panel is a window of the toolkit, so only the host of the toolkit's
// window system can show it; the simulated host takes any window, and the
// Wayland host takes the X windows of Qt on XWayland.
std::span<const platform::HostKind> HostKindsForToolkit() {
    static constexpr platform::HostKind OnX11[] = {platform::HostKind::Wayland, platform::HostKind::X11,
                                                   platform::HostKind::Simulated};
    static constexpr platform::HostKind Elsewhere[] = {platform::HostKind::Simulated};
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) return OnX11;
    return Elsewhere;
}

}  // namespace

int main(int argc, char** argv) {
    // Once, before the form and any device exist: the loop and capture
    // threads that Start makes take the mask over from this thread.
    _controlfp(_EM_INVALID, _EM_INVALID);
    // On a Wayland session the form runs on XWayland: the panel is then an X
    // window that the X11 presenter draws into, while the capture comes from
    // the Wayland host. A choice the user made stands.
    if (std::getenv("WAYLAND_DISPLAY") != nullptr && std::getenv("DISPLAY") != nullptr) {
        setenv("QT_QPA_PLATFORM", "xcb", 0);
    }
    QApplication Application(argc, argv);
    SetApplicationIdentity(Application);

    platform::SetCurrentHost(platform::ChooseHost(HostKindsForToolkit()));
    const std::shared_ptr<TMainThreadMessageBoxes> Boxes =
        TMainThreadMessageBoxes::Install(&Application, &TMainThreadMessageBoxes::ShowToolkitMessageBox);

    int ExitCode = 0;
    {
        TMainUnitFrm MainUnitFrm;
        MainUnitFrm.show();
        ExitCode = QApplication::exec();
    }
    // The toolkit goes with this function; boxes of threads still ending
    // are shown by the host underneath.
    Boxes->StopRouting();
    return ExitCode;
}
