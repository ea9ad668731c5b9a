#include "FakeEngine.h"

#include <gtest/gtest.h>

namespace {

LoopScript* runningScript = nullptr;

void Note(std::string entry) { Script().Log(std::move(entry)); }

// A loop that keeps calling after the script's end would spin until the
// test times out; end it with a failure instead.
bool Runaway(int calls) {
    constexpr int kLimit = 1000;
    if (calls <= kLimit) return false;
    ADD_FAILURE() << "the loop went on calling the engine after " << kLimit << " calls";
    PostQuitMessage(99);
    return true;
}

void NoteWithEvents(std::string entry) {
    const std::string states = Script().EventStates();
    Note(states.empty() ? entry : entry + " " + states);
}

}  // namespace

std::string LoopScript::EventStates() const {
    if (!lastStart.terminateThreadsEvent) return {};
    return "terminate=" + test_support::EventState(lastStart.terminateThreadsEvent) +
           " expected=" + test_support::EventState(lastStart.expectedErrorEvent);
}

LoopScript& Script() { return *runningScript; }
void SetScript(LoopScript* script) { runningScript = script; }

FakeOutputManager::FakeOutputManager() { Note("OutputManager created"); }
FakeOutputManager::~FakeOutputManager() { Note("OutputManager freed"); }

void FakeOutputManager::NotifyWindowResized() {
    ++Script().resizes;
    if (Script().journalResizes) Note("NotifyWindowResized");
}

TOUTCOME FakeOutputManager::InitializeOutput(HWND window, INT singleOutput, INT& outputCount,
                                             RECT& desktopBounds) {
    LoopScript& script = Script();
    Note("InitializeOutput");
    if (window != MainWindow) Note("InitializeOutput got another window");
    script.initializeSingleOutputs.push_back(singleOutput);
    outputCount = script.outputCount;
    desktopBounds = script.desktopBounds;
    const int call = ++script.initializeCalls;
    if (Runaway(call)) return OUTCOME_SUCCESS;
    return script.initializeOutput(call);
}

HANDLE FakeOutputManager::GetSharedSurfaceHandle() {
    Note("GetSharedSurfaceHandle");
    return Script().sharedSurfaceHandle();
}

TOUTCOME FakeOutputManager::RenderToWindow(const TPOINTER_INFO& pointerInfo, bool& occluded) {
    LoopScript& script = Script();
    Note("RenderToWindow");
    if (&pointerInfo != script.threadManagerPointerInfo) script.renderGotThreadManagerPointerInfo = false;
    const int call = ++script.renderCalls;
    if (Runaway(call)) return OUTCOME_SUCCESS;
    return script.renderToWindow(call, occluded);
}

void FakeOutputManager::ReleaseResources() { Note("ReleaseResources"); }

FakeThreadManager::FakeThreadManager() { Script().threadManagerPointerInfo = &pointerInfo_; }

FakeThreadManager::~FakeThreadManager() {
    NoteWithEvents("ThreadManager freed");
    Script().threadManagerPointerInfo = nullptr;
}

TOUTCOME FakeThreadManager::StartThreads(INT singleOutput, UINT outputCount, HANDLE unexpectedErrorEvent,
                                         HANDLE expectedErrorEvent, HANDLE terminateThreadsEvent,
                                         HANDLE sharedSurfaceHandle, const RECT& desktopBounds) {
    LoopScript& script = Script();
    script.lastStart = {singleOutput,       outputCount,         unexpectedErrorEvent, expectedErrorEvent,
                        terminateThreadsEvent, sharedSurfaceHandle, desktopBounds};
    Note("StartThreads");
    return script.startThreads(++script.startCalls);
}

TPOINTER_INFO& FakeThreadManager::GetPointerInfo() { return pointerInfo_; }

void FakeThreadManager::WaitForThreadTermination() { NoteWithEvents("WaitForThreadTermination"); }

void FakeThreadManager::ReleaseThreads() { NoteWithEvents("ReleaseThreads"); }

void FakeDynamicWait::Wait() { Note("Wait"); }
