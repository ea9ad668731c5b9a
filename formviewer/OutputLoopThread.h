// The form viewer's presentation loop on a thread of its own. It is the
// window viewer's loop, except that it draws into the viewer panel, learns of
// the panel's messages through the two program-wide flags that the panel's
// procedure sets, and reports progress as lines of the form's list.
//
// A pass that finds `Occluded` or `PanelMessageArrived` set clears the first
// of them that is set and does nothing else, so a notice costs one pass and
// drawing goes on in the passes between.
#pragma once

#include <memory>
#include <string>

#include <QObject>
#include <QThread>

#include <windows.h>

#include "MainThreadCall.h"
#include "MainUnitState.h"
#include "commonTypes.h"

template <class TEngine>
class TOutputLoopThread final : public QThread {
public:
    using TOutputManagerType = typename TEngine::TOutputManagerType;
    using TThreadManagerType = typename TEngine::TThreadManagerType;
    using TDynamicWaitType = typename TEngine::TDynamicWaitType;

    // Filled by the form before start(); not changed while the thread runs.
    HANDLE UnexpectedErrorEvent = nullptr;  // borrowed from the form, as the three below
    HANDLE ExpectedErrorEvent = nullptr;
    HANDLE TerminateThreadsEvent = nullptr;
    HANDLE ThreadTerminatedEvent = nullptr;
    HWND WindowHandle = nullptr;
    INT SingleOutput = -1;
    // Reports run on the thread of this object, which outlives the loop thread.
    QObject* ReportTarget = nullptr;
    TMsgReportEvent OnReport;

    ~TOutputLoopThread() override {
        // Freed on the main thread after the run: see what the run left.
        SynchroniseWithWorkers();
    }

protected:
    void run() override {
        ThreadMgr = std::make_unique<TThreadManagerType>();
        ThreadMgr->OnReport = [this](void*, const std::wstring& Msg) { preMsgReport(Msg); };
        DynamicWait = std::make_unique<TDynamicWaitType>();
        FirstTime = true;
        Occluded = true;

        while (!isInterruptionRequested()) {
            TOUTCOME Ret = OUTCOME_SUCCESS;
            if (Occluded.exchange(false) || PanelMessageArrived.exchange(false)) {
                // A notice from the panel: this pass is spent on it.
            } else if (IsSignalled(UnexpectedErrorEvent)) {
                preMsgReport(L"LoopThread - UnexpectedErrorEvent");
                break;
            } else if (FirstTime || IsSignalled(ExpectedErrorEvent)) {
                Ret = Initialize();
                Occluded = true;
            } else if (!Occluded) {
                Ret = Render();
            }

            if (Ret == OUTCOME_EXPECTED_ERROR) {
                SetEvent(ExpectedErrorEvent);
            } else if (Ret != OUTCOME_SUCCESS) {
                break;
            }
            if (isInterruptionRequested()) preMsgReport(L"Received Terminate");
        }

        if (SetEvent(TerminateThreadsEvent)) ThreadMgr->WaitForThreadTermination();
        SetEvent(ThreadTerminatedEvent);
        DynamicWait.reset();
        ThreadMgr.reset();
        PublishToMainThread();
    }

private:
    static bool IsSignalled(HANDLE Event) { return WaitForSingleObjectEx(Event, 0, FALSE) == WAIT_OBJECT_0; }

    TOutputManagerType& OutputManager() { return *TheOutputManager<TOutputManagerType>; }

    // First pass, and after every expected error: tear down, wait, build again.
    TOUTCOME Initialize() {
        if (!FirstTime) {
            SetEvent(TerminateThreadsEvent);
            ThreadMgr->WaitForThreadTermination();
            ResetEvent(TerminateThreadsEvent);
            ResetEvent(ExpectedErrorEvent);
            ThreadMgr->ReleaseThreads();
            OutputManager().ReleaseResources();
            DynamicWait->Wait();
        } else {
            FirstTime = false;
        }

        TOUTCOME Ret = OutputManager().InitializeOutput(WindowHandle, SingleOutput, OutputCount, DesktopBounds);
        if (Ret != OUTCOME_SUCCESS) return Ret;
        const HANDLE SharedSurfaceHandle = OutputManager().GetSharedSurfaceHandle();
        if (!SharedSurfaceHandle) {
            preMsgReport(L"Failed to get handle of shared surface");
            return OUTCOME_UNEXPECTED_ERROR;
        }
        return ThreadMgr->StartThreads(SingleOutput, OutputCount, UnexpectedErrorEvent, ExpectedErrorEvent,
                                       TerminateThreadsEvent, SharedSurfaceHandle, DesktopBounds);
    }

    // The output manager takes the flag by reference and only ever sets it;
    // it works on a copy so that a notice the panel sets meanwhile is kept.
    TOUTCOME Render() {
        bool PassOccluded = false;
        const TOUTCOME Ret = OutputManager().RenderToWindow(ThreadMgr->GetPointerInfo(), PassOccluded);
        if (PassOccluded) Occluded = true;
        return Ret;
    }

    // Hands a line to the main thread and returns at once. The queued call
    // carries its own copy of everything it needs, never this object, which
    // may be gone by the time it runs.
    void preMsgReport(const std::wstring& Msg) {
        QueueOnMainThread(ReportTarget, [Report = OnReport, Sender = static_cast<void*>(this), Text = Msg] {
            if (Report) Report(Sender, Text);
        });
    }

    INT OutputCount = 0;
    RECT DesktopBounds{};
    bool FirstTime = true;
    std::unique_ptr<TThreadManagerType> ThreadMgr;
    std::unique_ptr<TDynamicWaitType> DynamicWait;
};
