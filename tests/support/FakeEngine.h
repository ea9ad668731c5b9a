// Fakes for the three engine types both programs' presentation loops are
// written over (the window viewer's loop, the form viewer's form and loop
// thread). They write what the loop asks of them into the running test's
// EngineScript and answer as it says; the windows, the events, the threads
// and the message queues stay real.
#pragma once

#include <windows.h>

#include "EngineScript.h"
#include "commonTypes.h"

namespace test_support {

class FakeOutputManager {
public:
    FakeOutputManager();
    ~FakeOutputManager();
    FakeOutputManager(const FakeOutputManager&) = delete;
    FakeOutputManager& operator=(const FakeOutputManager&) = delete;

    TOUTCOME InitializeOutput(HWND window, INT singleOutput, INT& outputCount, RECT& desktopBounds);
    HANDLE GetSharedSurfaceHandle();
    void NotifyWindowResized();
    void ReleaseResources();
    TOUTCOME RenderToWindow(const TPOINTER_INFO& pointerInfo, bool& occluded);
};

class FakeThreadManager {
public:
    FakeThreadManager();
    ~FakeThreadManager();
    FakeThreadManager(const FakeThreadManager&) = delete;
    FakeThreadManager& operator=(const FakeThreadManager&) = delete;

    TMsgReportEvent OnReport;

    TOUTCOME StartThreads(INT singleOutput, INT outputCount, HANDLE unexpectedErrorEvent, HANDLE expectedErrorEvent,
                          HANDLE terminateThreadsEvent, HANDLE sharedSurfaceHandle, const RECT& desktopBounds);
    TPOINTER_INFO& GetPointerInfo() { return pointerInfo_; }
    void WaitForThreadTermination();
    void ReleaseThreads();

private:
    TPOINTER_INFO pointerInfo_{};
    INT running_ = 0;
};

class FakeDynamicWait {
public:
    void Wait();
};

// The engine types as the form viewer names them.
struct FakeEngine {
    using TOutputManagerType = FakeOutputManager;
    using TThreadManagerType = FakeThreadManager;
    using TDynamicWaitType = FakeDynamicWait;
};

}  // namespace test_support
