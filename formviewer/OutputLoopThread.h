// The form viewer's presentation loop on a thread of its own. It is the
// window viewer's loop, except that it draws into the viewer panel, learns of
// the panel's messages through the two program-wide flags that the panel's
// procedure sets, and reports progress as lines of the form's list.
//
// A pass that finds `Occluded` or `PanelMessageArrived` set clears the first
// of them that is set and does nothing else, so a notice costs one pass and
// drawing goes on in the passes between.
//
// The thread talks to the form's thread only through the calls it queues
// there, each carrying copies of what it needs, never this object: the
// report lines, and last the notice that its run is over, on which the form
// frees this object.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <windows.h>

#include "FormView.h"
#include "MainUnitState.h"
#include "OutputRebuild.h"
#include "OwnedHandle.h"
#include "commonTypes.h"

template <class TEngine>
class TOutputLoopThread {
public:
    using TOutputManagerType = typename TEngine::TOutputManagerType;
    using TThreadManagerType = typename TEngine::TThreadManagerType;
    using TDynamicWaitType = typename TEngine::TDynamicWaitType;

    // Filled by the form before Start; not changed while the thread runs.
    HANDLE UnexpectedErrorEvent = nullptr;  // borrowed from the form, as the three below
    HANDLE ExpectedErrorEvent = nullptr;
    HANDLE TerminateThreadsEvent = nullptr;
    HANDLE ThreadTerminatedEvent = nullptr;
    HWND WindowHandle = nullptr;
    INT SingleOutput = -1;
    TMsgReportEvent OnReport;
    // Hands a call to the form's thread; callable from any thread.
    std::function<void(TFormThreadCall)> QueueOnFormThread;
    // Queued as the thread's last act.
    TFormThreadCall OnRunEnded;

    TOutputLoopThread() = default;
    TOutputLoopThread(const TOutputLoopThread&) = delete;
    TOutputLoopThread& operator=(const TOutputLoopThread&) = delete;

    // The form frees the object once the run is over; should a run still go
    // on, it is ended here first.
    ~TOutputLoopThread() {
        if (!Thread) return;
        Terminate();
        WaitForSingleObjectEx(Thread.Get(), INFINITE, FALSE);
    }

    // Starts the run; false when the thread cannot be made.
    bool Start() {
        Thread = TOwnedHandle(CreateThread(nullptr, 0, &ThreadProc, this, 0, nullptr));
        return static_cast<bool>(Thread);
    }

    // The terminate request, seen at the end of the pass in progress.
    void Terminate() { TerminateRequested = true; }
    bool IsTerminateRequested() const { return TerminateRequested; }

    // Signalled once the thread has returned.
    HANDLE ThreadHandle() const { return Thread.Get(); }

private:
    static DWORD WINAPI ThreadProc(LPVOID Self) {
        static_cast<TOutputLoopThread*>(Self)->Execute();
        return 0;
    }

    void Execute() {
        ThreadMgr = std::make_unique<TThreadManagerType>();
        ThreadMgr->OnReport = [this](void*, const std::wstring& Msg) { preMsgReport(Msg); };
        DynamicWait = std::make_unique<TDynamicWaitType>();
        TOutputRebuild<TOutputManagerType, TThreadManagerType, TDynamicWaitType> Rebuild(
            OutputManager(), *ThreadMgr, *DynamicWait,
            TLoopEvents{UnexpectedErrorEvent, ExpectedErrorEvent, TerminateThreadsEvent});
        Occluded = true;

        while (!IsTerminateRequested()) {
            TOUTCOME Ret = OUTCOME_SUCCESS;
            if (Occluded.exchange(false) || PanelMessageArrived.exchange(false)) {
                // A notice from the panel: this pass is spent on it.
            } else if (IsSignalled(UnexpectedErrorEvent)) {
                preMsgReport(L"LoopThread - UnexpectedErrorEvent");
                break;
            } else if (Rebuild.IsDue()) {
                Ret = Rebuild.Run(WindowHandle, SingleOutput, [this](LPCWSTR Failure) { preMsgReport(Failure); });
                Occluded = true;
            } else if (!Occluded) {
                Ret = Render();
            }

            if (Ret == OUTCOME_EXPECTED_ERROR) {
                SetEvent(ExpectedErrorEvent);
            } else if (Ret != OUTCOME_SUCCESS) {
                break;
            }
            if (IsTerminateRequested()) preMsgReport(L"Received Terminate");
        }

        Rebuild.TerminateThreads();
        SetEvent(ThreadTerminatedEvent);
        DynamicWait.reset();
        ThreadMgr.reset();
        if (QueueOnFormThread && OnRunEnded) QueueOnFormThread(OnRunEnded);
    }

    static bool IsSignalled(HANDLE Event) { return WaitForSingleObjectEx(Event, 0, FALSE) == WAIT_OBJECT_0; }

    TOutputManagerType& OutputManager() { return *TheOutputManager<TOutputManagerType>; }

    // The output manager takes the flag by reference and only ever sets it;
    // it works on a copy so that a notice the panel sets meanwhile is kept.
    TOUTCOME Render() {
        bool PassOccluded = false;
        const TOUTCOME Ret = OutputManager().RenderToWindow(ThreadMgr->GetPointerInfo(), PassOccluded);
        if (PassOccluded) Occluded = true;
        return Ret;
    }

    // Hands a line to the form's thread and returns at once.
    void preMsgReport(const std::wstring& Msg) {
        if (!QueueOnFormThread) return;
        QueueOnFormThread([Report = OnReport, Sender = static_cast<void*>(this), Text = Msg] {
            if (Report) Report(Sender, Text);
        });
    }

    std::atomic<bool> TerminateRequested{false};
    TOwnedHandle Thread;
    std::unique_ptr<TThreadManagerType> ThreadMgr;
    std::unique_ptr<TDynamicWaitType> DynamicWait;
};
