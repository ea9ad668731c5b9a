// FormViewer: the form application. The panel is a window of the toolkit, so
// only a host that can show the toolkit's windows will do: on the live X11
// desktop, and on a Wayland desktop (the form on XWayland), the toolkit runs
// on its X11 platform; on the simulated desktop (SKYRIFT_HOST=sim) any
// platform does, offscreen unless told otherwise.
#include <float.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QGuiApplication>

#include "ApplicationIdentity.h"
#include "MainThreadMessageBoxes.h"
#include "QtMainUnitFrm.h"
#include "SkyriftEngine.h"
#include "seam/FreedMemory.h"
#include "hosts/HostChoice.h"

using TMainUnitFrm = TQtMainUnitFrm<TSkyriftEngine>;

namespace {

// The toolkit platform whose windows the host can show; none: any.
const char* ToolkitPlatformFor(platform::HostKind Kind) {
    return Kind == platform::HostKind::Simulated ? nullptr : "xcb";
}

int Refuse(const std::string& Problem) {
    std::fprintf(stderr, "FormViewer: %s\n", Problem.c_str());
    return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
    // Once, before the form and any device exist: the loop and capture
    // threads that Start makes take the mask over from this thread.
    _controlfp(_EM_INVALID, _EM_INVALID);
    platform::LimitAllocatorPools();

    // Before the toolkit, which would end the process its own way on a
    // display it cannot open.
    platform::HostChoice Choice = platform::ChooseHost(platform::kAnyHostKind);
    if (!Choice.host) return Choice.userTold ? EXIT_SUCCESS : Refuse(Choice.problem);
    // A choice the user made stands.
    const char* Needed = ToolkitPlatformFor(Choice.kind);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", Needed ? Needed : "offscreen");
    QApplication Application(argc, argv);
    if (Needed && QGuiApplication::platformName() != QString::fromLatin1(Needed)) {
        return Refuse("the host \"" + std::string(Choice.host->Name()) + "\" shows only windows of the toolkit's \"" +
                      Needed + "\" platform, not of \"" + QGuiApplication::platformName().toStdString() +
                      "\"; SKYRIFT_HOST=sim runs the simulated desktop instead");
    }
    SetApplicationIdentity(Application);

    platform::SetCurrentHost(std::move(Choice.host));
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
