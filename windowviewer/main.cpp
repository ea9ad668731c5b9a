// The WindowViewer program: the window viewer over the real engine, on the
// live desktop ($SKYRIFT_HOST names another host, sim for the simulated one).
#include <cstdio>
#include <cstdlib>

#include "OutputManager.h"
#include "ThreadManager.h"
#include "Utf8Arguments.h"
#include "WindowViewerMain.h"
#include "seam/FreedMemory.h"
#include "hosts/HostChoice.h"

int main(int argc, char** argv) {
    platform::LimitAllocatorPools();
    // Chosen before any window or device exists, so that all of them live on
    // one host; the window is our own, so any host can show it.
    platform::HostChoice Choice = platform::ChooseHost(platform::kAnyHostKind);
    if (!Choice.host) {
        // A box has said why already.
        if (Choice.userTold) return EXIT_SUCCESS;
        std::fprintf(stderr, "WindowViewer: %s\n", Choice.problem.c_str());
        return EXIT_FAILURE;
    }
    platform::SetCurrentHost(std::move(Choice.host));
    return WindowViewerMain<TOutputManager, TThreadmanager<TPlainThreadForm>, TDYNAMIC_WAIT>(
        ArgumentsFromUtf8(argc, argv));
}
