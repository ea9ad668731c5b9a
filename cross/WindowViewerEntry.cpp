// The WindowViewer program on Windows: the same loop over the same engine as on
// Linux, with the arguments as the system hands them over, already wide.
#include <string>
#include <vector>

#include "OutputManager.h"
#include "ThreadManager.h"
#include "WindowViewerMain.h"

int wmain(int argc, wchar_t** argv) {
    const std::vector<std::wstring> Arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return WindowViewerMain<TOutputManager, TThreadmanager<TPlainThreadForm>, TDYNAMIC_WAIT>(Arguments);
}
