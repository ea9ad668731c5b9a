#include "FakeEngine.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace test_support {

namespace {

void Note(std::string entry) { Script().Log(std::move(entry)); }

void NoteWithEvents(std::string entry) {
    const std::string states = Script().EventStates();
    Note(states.empty() ? entry : entry + " " + states);
}

bool IsRunaway(int call) {
    const EngineScript& script = Script();
    if (script.callLimit == 0 || call <= script.callLimit) return false;
    ADD_FAILURE() << "the loop went on calling the engine after " << script.callLimit << " calls";
    script.stopRunaway();
    return true;
}

}  // namespace

FakeOutputManager::FakeOutputManager() {
    ++Script().outputManagersMade;
    ++Script().outputManagersAlive;
    Note("OutputManager created");
}

FakeOutputManager::~FakeOutputManager() {
    --Script().outputManagersAlive;
    Note(Script().threadManagersAlive > 0 ? "OutputManager freed during a run" : "OutputManager freed");
}

TOUTCOME FakeOutputManager::InitializeOutput(HWND window, INT singleOutput, INT& outputCount, RECT& desktopBounds) {
    EngineScript& script = Script();
    Note("InitializeOutput");
    script.initializeSingleOutputs.push_back(singleOutput);
    script.initializeWindows.push_back(window);
    outputCount = script.outputCount;
    desktopBounds = script.desktopBounds;
    const int call = ++script.initializeCalls;
    if (IsRunaway(call)) return OUTCOME_SUCCESS;
    return script.initializeOutput(call);
}

HANDLE FakeOutputManager::GetSharedSurfaceHandle() {
    Note("GetSharedSurfaceHandle");
    return Script().sharedSurfaceHandle();
}

void FakeOutputManager::NotifyWindowResized() {
    ++Script().resizes;
    if (Script().journalResizes) Note("NotifyWindowResized");
}

void FakeOutputManager::ReleaseResources() { Note("ReleaseResources"); }

TOUTCOME FakeOutputManager::RenderToWindow(const TPOINTER_INFO& pointerInfo, bool& occluded) {
    EngineScript& script = Script();
    script.LogUnlessRepeated("RenderToWindow");
    if (&pointerInfo != script.threadManagerPointerInfo) script.renderGotThreadManagerPointerInfo = false;
    const int call = ++script.renderCalls;
    if (IsRunaway(call)) return OUTCOME_SUCCESS;
    // The real one waits for the capture side; this keeps a loop thread from
    // starving the test's thread.
    std::this_thread::yield();
    return script.renderToWindow(call, occluded);
}

FakeThreadManager::FakeThreadManager() {
    EngineScript& script = Script();
    ++script.threadManagersMade;
    ++script.threadManagersAlive;
    script.threadManagerPointerInfo = &pointerInfo_;
}

FakeThreadManager::~FakeThreadManager() {
    EngineScript& script = Script();
    NoteWithEvents("ThreadManager freed");
    script.threadManagerPointerInfo = nullptr;
    --script.threadManagersAlive;
}

TOUTCOME FakeThreadManager::StartThreads(INT singleOutput, INT outputCount, HANDLE unexpectedErrorEvent,
                                         HANDLE expectedErrorEvent, HANDLE terminateThreadsEvent,
                                         HANDLE sharedSurfaceHandle, const RECT& desktopBounds) {
    EngineScript& script = Script();
    script.lastStart = {singleOutput,          outputCount,         unexpectedErrorEvent, expectedErrorEvent,
                        terminateThreadsEvent, sharedSurfaceHandle, desktopBounds};
    script.terminateClearAtStart.push_back(EventState(terminateThreadsEvent) == "clear");
    Note("StartThreads");
    running_ = outputCount;
    return script.startThreads(++script.startCalls);
}

void FakeThreadManager::WaitForThreadTermination() {
    NoteWithEvents("WaitForThreadTermination");
    // As the real one: with no capture threads there is nothing to wait for
    // and nothing to report.
    if (running_ == 0) return;
    if (OnReport) OnReport(this, L"WaitForThreadTermination-Start");
    if (OnReport) OnReport(this, L"WaitForThreadTermination-End");
}

void FakeThreadManager::ReleaseThreads() {
    NoteWithEvents("ReleaseThreads");
    running_ = 0;
}

void FakeDynamicWait::Wait() {
    EngineScript& script = Script();
    Note("Wait");
    script.dynamicWait(++script.waitCalls);
}

}  // namespace test_support
