// What a test scripts for the fake engine (FakeEngine.h), and what the fake
// writes down for it: the answers to the calls both programs' presentation
// loops make, each given how often the call has been made (1 for the first);
// the counts of those calls and of the managers made; what the loop handed
// over; and the journal of what the loop asked, in order. The answers run on
// the loop's thread. The counts and the journal may be read while a loop
// thread writes them; the rest is read once the run is over.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "commonTypes.h"

namespace test_support {

// What the loop handed to StartThreads last.
struct StartThreadsArguments {
    INT singleOutput = 0;
    INT outputCount = 0;
    HANDLE unexpectedErrorEvent = nullptr;
    HANDLE expectedErrorEvent = nullptr;
    HANDLE terminateThreadsEvent = nullptr;
    HANDLE sharedSurfaceHandle = nullptr;
    RECT desktopBounds{};
};

struct EngineScript {
    std::function<TOUTCOME(int call)> initializeOutput = [](int) { return OUTCOME_SUCCESS; };
    std::function<HANDLE()> sharedSurfaceHandle = [] { return reinterpret_cast<HANDLE>(0x5eed); };
    std::function<TOUTCOME(int call)> startThreads = [](int) { return OUTCOME_SUCCESS; };
    // Sets `occluded` to report occlusion.
    std::function<TOUTCOME(int call, bool& occluded)> renderToWindow = [](int, bool&) { return OUTCOME_SUCCESS; };
    std::function<void(int call)> dynamicWait = [](int) {};
    // What InitializeOutput reports.
    INT outputCount = 2;
    RECT desktopBounds{-1920, 0, 1920, 1080};

    // A loop that goes on calling after its test's script has ended would
    // spin until the test times out. Past this many calls of InitializeOutput
    // or of RenderToWindow the fake fails the test, answers success and calls
    // stopRunaway on the loop's thread; 0 sets no limit.
    int callLimit = 0;
    std::function<void()> stopRunaway = [] {};

    bool journalResizes = false;  // a window's own size message at creation varies

    std::atomic<int> initializeCalls{0};
    std::atomic<int> startCalls{0};
    std::atomic<int> renderCalls{0};
    std::atomic<int> waitCalls{0};
    std::atomic<int> resizes{0};
    std::atomic<int> outputManagersMade{0};
    std::atomic<int> outputManagersAlive{0};
    std::atomic<int> threadManagersMade{0};
    std::atomic<int> threadManagersAlive{0};  // = loop runs not yet ended

    std::vector<INT> initializeSingleOutputs;
    std::vector<HWND> initializeWindows;
    std::vector<bool> terminateClearAtStart;
    StartThreadsArguments lastStart;
    std::atomic<const TPOINTER_INFO*> threadManagerPointerInfo{nullptr};
    std::atomic<bool> renderGotThreadManagerPointerInfo{true};

    // "terminate=set expected=clear" (each "set", "clear" or "closed") for
    // the events StartThreads was handed last; empty before it was called.
    std::string EventStates() const;

    void Log(std::string entry);
    // A form's loop draws as fast as it can: drawings in a row are one entry.
    void LogUnlessRepeated(std::string entry);
    std::vector<std::string> Journal() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// The script of the test that is running; the fakes write into it.
EngineScript& Script();
void SetScript(EngineScript* script);

// "set", "clear" or "closed".
std::string EventState(HANDLE event);

}  // namespace test_support
