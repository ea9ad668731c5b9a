// Fakes for the three engine types the form and its loop thread are written
// over. They write what the loop asks of them into the running test's
// FormScript and answer as it says; the form, the panel, the events and the
// loop thread stay real.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "ScriptedEngine.h"
#include "commonTypes.h"

// The answers all run on the loop thread and are set before Start.
struct FormScript : test_support::ScriptedEngine {
    std::function<void(int Call)> DynamicWait = [](int) {};

    // Also journal the teardown steps (waiting for and releasing the capture
    // threads) with the events' states; off, the journal stays as terse as
    // the other tests expect.
    bool JournalTeardown = false;

    std::atomic<int> OutputManagersMade{0};
    std::atomic<int> OutputManagersAlive{0};
    std::atomic<int> Resizes{0};
    std::atomic<int> WaitCalls{0};
    std::atomic<int> ThreadManagersMade{0};
    std::atomic<int> LoopsRunning{0};  // thread managers alive = loop runs not yet ended

    // What the loop handed over, by the loop thread; read after the run.
    std::vector<INT> InitializeSingleOutputs;
    std::vector<HWND> InitializeWindows;
    std::vector<bool> TerminateClearAtStart;
    HANDLE UnexpectedErrorEvent = nullptr;
    HANDLE ExpectedErrorEvent = nullptr;
    HANDLE TerminateThreadsEvent = nullptr;
};

// The script of the test that is running.
FormScript& Script();
void SetScript(FormScript* Script);

class FakeOutputManager {
public:
    FakeOutputManager();
    ~FakeOutputManager();
    FakeOutputManager(const FakeOutputManager&) = delete;
    FakeOutputManager& operator=(const FakeOutputManager&) = delete;

    TOUTCOME InitializeOutput(HWND Window, INT SingleOutput, INT& OutputCount, RECT& DesktopBounds);
    HANDLE GetSharedSurfaceHandle();
    void NotifyWindowResized();
    void ReleaseResources();
    TOUTCOME RenderToWindow(const TPOINTER_INFO& PointerInfo, bool& Occluded);
};

class FakeThreadManager {
public:
    FakeThreadManager();
    ~FakeThreadManager();
    FakeThreadManager(const FakeThreadManager&) = delete;
    FakeThreadManager& operator=(const FakeThreadManager&) = delete;

    TMsgReportEvent OnReport;

    TOUTCOME StartThreads(INT SingleOutput, INT OutputCount, HANDLE UnexpectedErrorEvent, HANDLE ExpectedErrorEvent,
                          HANDLE TerminateThreadsEvent, HANDLE SharedSurfaceHandle, const RECT& DesktopBounds);
    TPOINTER_INFO& GetPointerInfo() { return PointerInfo; }
    void WaitForThreadTermination();
    void ReleaseThreads();

private:
    TPOINTER_INFO PointerInfo{};
    INT Running = 0;
};

class FakeDynamicWait {
public:
    void Wait();
};

struct FakeEngine {
    using TOutputManagerType = FakeOutputManager;
    using TThreadManagerType = FakeThreadManager;
    using TDynamicWaitType = FakeDynamicWait;
};
