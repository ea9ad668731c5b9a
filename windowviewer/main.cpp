// The WindowViewer program: the window viewer over the real engine, on the
// live desktop when a display can be opened, else on the simulated one.
#include "OutputManager.h"
#include "ThreadManager.h"
#include "Utf8Arguments.h"
#include "WindowViewerMain.h"
#include "host/Host.h"

int main(int argc, char** argv) {
    // Chosen before any window or device exists, so that all of them live on one host.
    platform::CurrentHost();
    return WindowViewerMain<TOutputManager, TThreadmanager<TPlainThreadForm>, TDYNAMIC_WAIT>(
        ArgumentsFromUtf8(argc, argv));
}
