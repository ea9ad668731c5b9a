// The window viewer's program entry over the engine types.
#pragma once

#include <clocale>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "PresentationLoop.h"

// Arguments after the program name; returns the process exit code.
template <class TOutputManagerType, class TThreadManagerType, class TDynamicWaitType>
int WindowViewerMain(const std::vector<std::wstring>& Arguments) {
    // Keywords compare by the user's locale rules.
    std::setlocale(LC_CTYPE, "");
    if (!ParseCommandLine(Arguments)) {
        ShowUsage();
        return 0;
    }
    return RunPresentationLoop<TOutputManagerType, TThreadManagerType, TDynamicWaitType>();
}
