// The WindowViewer program: the window viewer over the real engine, on the
// live desktop when a display can be opened, else on the simulated one
// ($SKYRIFT_HOST names one).
#include "OutputManager.h"
#include "ThreadManager.h"
#include "Utf8Arguments.h"
#include "WindowViewerMain.h"
#include "hosts/HostChoice.h"

int main(int argc, char** argv) {
    // Chosen before any window or device exists, so that all of them live on
    // one host; the window is our own, so any host can show it.
    platform::SetCurrentHost(platform::ChooseHost(platform::kAnyHostKind));
    return WindowViewerMain<TOutputManager, TThreadmanager<TPlainThreadForm>, TDYNAMIC_WAIT>(
        ArgumentsFromUtf8(argc, argv));
}
