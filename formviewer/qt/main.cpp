// FormViewer: the form application, on the host that the toolkit's window
// system allows: the live X11 desktop when Qt runs on X11 and a display can
// be opened, else the simulated host with a moving demo desktop.
#include <float.h>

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
// window system can show it; the simulated host takes any window.
std::span<const platform::HostKind> HostKindsForToolkit() {
    static constexpr platform::HostKind OnX11[] = {platform::HostKind::X11, platform::HostKind::Simulated};
    static constexpr platform::HostKind Elsewhere[] = {platform::HostKind::Simulated};
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) return OnX11;
    return Elsewhere;
}

}  // namespace

int main(int argc, char** argv) {
    // Once, before the form and any device exist: the loop and capture
    // threads that Start makes take the mask over from this thread.
    _controlfp(_EM_INVALID, _EM_INVALID);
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
