// FormViewer: the form application. On the X11 platform the panel is a
// window of the live desktop host (on a Wayland session, an XWayland window
// beside the Wayland capture); on any other (offscreen, say) the program runs
// on the simulated host with a moving simulated desktop.
#include <float.h>

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QGuiApplication>

#include "MainThreadMessageBoxHost.h"
#include "MainUnit.h"
#include "SkyriftEngine.h"
#include "hosts/sim/SimulatedDesktop.h"
#include "hosts/sim/SimulatedHost.h"

using TMainUnitFrm = TMainUnitFrmOf<TSkyriftEngine>;

namespace {

// A simulated desktop of two side-by-side outputs that keeps moving.
std::unique_ptr<platform::sim::SimulatedDesktop> InstallSimulatedDesktop() {
    auto Host = std::make_shared<platform::sim::SimulatedHost>(platform::sim::SimulatedClock::Mode::RealTime);
    platform::HostOutputDesc Left;
    Left.name = L"SIM1";
    Left.desktop = RECT{0, 0, 1280, 720};
    platform::HostOutputDesc Right;
    Right.name = L"SIM2";
    Right.desktop = RECT{1280, 0, 2560, 720};
    auto Desktop = std::make_unique<platform::sim::SimulatedDesktop>(std::vector{Left, Right});
    Desktop->Install(Host);
    Desktop->SetStreaming(true);
    platform::SetCurrentHost(Host);
    return Desktop;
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

    std::unique_ptr<platform::sim::SimulatedDesktop> SimulatedDesktop;
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) SimulatedDesktop = InstallSimulatedDesktop();
    auto Host = std::make_shared<TMainThreadMessageBoxHost>(platform::CurrentHost(), &Application,
                                                            &TMainThreadMessageBoxHost::ShowToolkitMessageBox);
    platform::SetCurrentHost(Host);

    int ExitCode = 0;
    {
        TMainUnitFrm MainUnitFrm;
        MainUnitFrm.show();
        ExitCode = QApplication::exec();
    }
    // The toolkit goes with this function; boxes of threads still ending
    // are shown by the host underneath.
    Host->StopRouting();
    return ExitCode;
}
