// FormViewer: the form application, on the host the environment names. On
// the live X11 desktop the toolkit runs on its X11 platform and the panel is
// a window of that desktop; on the simulated one (SKYRIFT_HOST=sim) the
// toolkit runs offscreen unless told otherwise.
#include <float.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QGuiApplication>

#include "MainThreadMessageBoxHost.h"
#include "QtMainUnitFrm.h"
#include "SkyriftEngine.h"
#include "host/FreedMemory.h"
#include "hosts/HostChoice.h"

using TMainUnitFrm = TQtMainUnitFrm<TSkyriftEngine>;

namespace {

int Refuse(const char* Problem) {
    std::fprintf(stderr, "FormViewer: %s\n", Problem);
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
    platform::HostChoice Choice = platform::ChooseHost();
    if (!Choice.host) return Refuse(Choice.problem.c_str());
    const bool Live = std::strcmp(Choice.host->Name(), "x11") == 0;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", Live ? "xcb" : "offscreen");
    QApplication Application(argc, argv);
    // The panel of the live host is the toolkit's own X window.
    if (Live && QGuiApplication::platformName() != QStringLiteral("xcb")) {
        return Refuse("the live X11 desktop needs the toolkit's xcb platform (QT_QPA_PLATFORM=xcb); "
                      "SKYRIFT_HOST=sim runs the simulated desktop instead");
    }
    platform::SetCurrentHost(Choice.host);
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
