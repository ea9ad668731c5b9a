#include "FakeEngine.h"

#include <thread>

namespace {

std::atomic<FormScript*> Current{nullptr};

bool IsClear(HANDLE Event) { return WaitForSingleObjectEx(Event, 0, FALSE) == WAIT_TIMEOUT; }

std::string StateOf(const char* Name, HANDLE Event) { return std::string(Name) + " " + test_support::EventState(Event); }

}  // namespace

FormScript& Script() { return *Current.load(); }
void SetScript(FormScript* Script) { Current = Script; }

FakeOutputManager::FakeOutputManager() {
    ++Script().OutputManagersMade;
    ++Script().OutputManagersAlive;
    Script().Log("OutputManager made");
}

FakeOutputManager::~FakeOutputManager() {
    --Script().OutputManagersAlive;
    Script().Log(Script().LoopsRunning > 0 ? "OutputManager freed during a run" : "OutputManager freed");
}

TOUTCOME FakeOutputManager::InitializeOutput(HWND Window, INT SingleOutput, INT& OutputCount, RECT& DesktopBounds) {
    FormScript& S = Script();
    S.Log("InitializeOutput");
    S.InitializeSingleOutputs.push_back(SingleOutput);
    S.InitializeWindows.push_back(Window);
    OutputCount = SingleOutput < 0 ? 2 : 1;
    DesktopBounds = RECT{0, 0, 1920, 1080};
    return S.initializeOutput(++S.initializeCalls);
}

HANDLE FakeOutputManager::GetSharedSurfaceHandle() { return Script().sharedSurfaceHandle(); }

void FakeOutputManager::NotifyWindowResized() { ++Script().Resizes; }

void FakeOutputManager::ReleaseResources() { Script().Log("ReleaseResources"); }

TOUTCOME FakeOutputManager::RenderToWindow(const TPOINTER_INFO&, bool& Occluded) {
    FormScript& S = Script();
    const int Call = ++S.renderCalls;
    if (Call == 1) S.Log("RenderToWindow");
    // The real one waits for the capture side; this keeps the loop from spinning.
    std::this_thread::yield();
    return S.renderToWindow(Call, Occluded);
}

FakeThreadManager::FakeThreadManager() {
    ++Script().ThreadManagersMade;
    ++Script().LoopsRunning;
}

FakeThreadManager::~FakeThreadManager() {
    Script().Log("ThreadManager freed");
    --Script().LoopsRunning;
}

TOUTCOME FakeThreadManager::StartThreads(INT, INT OutputCount, HANDLE UnexpectedErrorEvent, HANDLE ExpectedErrorEvent,
                                         HANDLE TerminateThreadsEvent, HANDLE, const RECT&) {
    FormScript& S = Script();
    S.Log("StartThreads");
    S.UnexpectedErrorEvent = UnexpectedErrorEvent;
    S.ExpectedErrorEvent = ExpectedErrorEvent;
    S.TerminateThreadsEvent = TerminateThreadsEvent;
    S.TerminateClearAtStart.push_back(IsClear(TerminateThreadsEvent));
    Running = OutputCount;
    return S.startThreads(++S.startCalls);
}

void FakeThreadManager::WaitForThreadTermination() {
    FormScript& S = Script();
    if (S.JournalTeardown) S.Log("WaitForThreadTermination, " + StateOf("terminate", S.TerminateThreadsEvent));
    // As the real one: nothing to wait for, nothing reported.
    if (Running == 0) return;
    if (OnReport) OnReport(this, L"WaitForThreadTermination-Start");
    if (OnReport) OnReport(this, L"WaitForThreadTermination-End");
}

void FakeThreadManager::ReleaseThreads() {
    FormScript& S = Script();
    if (S.JournalTeardown) {
        S.Log("ReleaseThreads, " + StateOf("terminate", S.TerminateThreadsEvent) + ", " +
              StateOf("expected error", S.ExpectedErrorEvent));
    }
    Running = 0;
}

void FakeDynamicWait::Wait() {
    FormScript& S = Script();
    S.Log("Wait");
    S.DynamicWait(++S.WaitCalls);
}
