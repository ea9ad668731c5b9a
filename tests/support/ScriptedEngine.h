// The core that the window viewer's and the form viewer's engine fakes share:
// the answers a test scripts for the calls both presentation loops make, each
// given how often the call has been made (1 for the first), the counts of
// those calls, and the journal of what the loop asked, in order. The journal
// may be written by a loop thread while the test reads it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "commonTypes.h"

namespace test_support {

struct ScriptedEngine {
    std::function<TOUTCOME(int call)> initializeOutput = [](int) { return OUTCOME_SUCCESS; };
    std::function<HANDLE()> sharedSurfaceHandle = [] { return reinterpret_cast<HANDLE>(0x5eed); };
    std::function<TOUTCOME(int call)> startThreads = [](int) { return OUTCOME_SUCCESS; };
    // Sets `occluded` to report occlusion.
    std::function<TOUTCOME(int call, bool& occluded)> renderToWindow = [](int, bool&) { return OUTCOME_SUCCESS; };

    std::atomic<int> initializeCalls{0};
    std::atomic<int> startCalls{0};
    std::atomic<int> renderCalls{0};

    void Log(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> Journal() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// "set", "clear" or "closed".
inline std::string EventState(HANDLE event) {
    switch (WaitForSingleObjectEx(event, 0, FALSE)) {
        case WAIT_OBJECT_0:
            return "set";
        case WAIT_TIMEOUT:
            return "clear";
        default:
            return "closed";
    }
}

}  // namespace test_support
