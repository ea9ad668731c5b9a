// The main form's logic, written once for every toolkit that shows it (see
// IFormView): the four events the capture runs share, the viewer panel's
// replaced window procedure, Start and Stop, the output choice and the
// progress list. Each Start makes a new output manager and a new loop
// thread; Stop ends the run.
//
// A loop thread can need far longer than Stop's wait of one second (its pass
// may be in the back-off wait of up to five seconds, or waiting for capture
// threads). Stop therefore never frees the output manager or resets
// TerminateThreadsEvent before the loop thread has ended: when it has not
// ended within the wait, the form runs on with both buttons disabled and
// finishes Stop when the thread's end arrives. Closing the form during a run
// ends the run in the same way before FormClose.
//
// Written over the engine types (TEngine names them), so that tests run the
// form with fakes as well as with the real engine.
#pragma once

#include <memory>
#include <string>

#include <windows.h>

#include "CommonUnit.h"
#include "FormView.h"
#include "MainUnitState.h"
#include "OutputLoopThread.h"
#include "OwnedHandle.h"
#include "WindowProcedureInstance.h"

template <class TEngine>
class TMainUnitFrmOf {
public:
    using TOutputManagerType = typename TEngine::TOutputManagerType;
    using TLoopThread = TOutputLoopThread<TEngine>;

    // Stop waits this long for the loop thread, in slices between which it
    // serves what worker threads wait for meanwhile (their message boxes).
    static constexpr DWORD StopWaitMs = 1000;
    static constexpr DWORD StopWaitSliceMs = 10;

    // The view must outlive this object; nothing is asked of it before FormCreate.
    explicit TMainUnitFrmOf(IFormView& View) : View(View) {}
    TMainUnitFrmOf(const TMainUnitFrmOf&) = delete;
    TMainUnitFrmOf& operator=(const TMainUnitFrmOf&) = delete;

    void FormCreate() {
        if (!(OSVersionInfo.dwMajorVersion > 6 ||
              (OSVersionInfo.dwMajorVersion == 6 && OSVersionInfo.dwMinorVersion >= 2))) {
            MessageBoxW(nullptr, L"Required Windows 8 or higher", L"Velmar Skyrift", MB_OK);
            View.QuitWhenLoopRuns();
        }

        CreateFormEvent(UnexpectedErrorEvent, TRUE, L"UnexpectedErrorEvent creation failed");
        CreateFormEvent(ExpectedErrorEvent, TRUE, L"ExpectedErrorEvent creation failed");
        CreateFormEvent(TerminateThreadsEvent, TRUE, L"TerminateThreadsEvent creation failed");
        CreateFormEvent(ThreadTerminatedEvent, FALSE, L"ThreadTerminatedEvent creation failed");

        if (const HWND Panel = View.PanelHandle()) {
            OldViewerWndProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Panel, GWLP_WNDPROC));
            ViewerWndProcInstance =
                std::make_unique<TWindowProcedureInstance>(Panel, [this](TMessage& Message) { ViewerWndProc(Message); });
            SetWindowLongPtrW(Panel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TWindowProcedureInstance::Procedure()));
        }
    }

    // The form asks to be closed: true when it may close now (FormClose has
    // run). During a run it may not: the events and the output manager must
    // outlive the run, which is ended first, and the form closed after Stop.
    bool CloseRequested() {
        if (LoopRunning || StopPending) {
            CloseAfterStop = true;
            if (!StopPending) btStopClick();
            return false;
        }
        if (!FormClosed) FormClose();
        return true;
    }

    // The form goes away, closed or not: a run still going is ended here,
    // waiting as long as it takes. The view calls it while it still exists.
    void FormDestroy() {
        EndRunNow();
        if (!FormClosed) FormClose();
    }

    void FormClose() {
        FormClosed = true;
        UnexpectedErrorEvent.Close();
        ExpectedErrorEvent.Close();
        TerminateThreadsEvent.Close();
        ThreadTerminatedEvent.Close();
        TheOutputManager<TOutputManagerType>.reset();
        if (ViewerWndProcInstance) {
            SetWindowLongPtrW(View.PanelHandle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OldViewerWndProc));
            ViewerWndProcInstance.reset();
            OldViewerWndProc = nullptr;
        }
    }

    void btStartClick() {
        // Also guards calls that do not come from the button.
        if (!View.IsStartEnabled()) return;
        View.SetStopEnabled(true);
        View.SetStartEnabled(false);
        SingleOutput = View.IsAllOutputsChecked() ? -1 : View.OutputNumber();

        // A former run may have ended with these set: an unexpected error
        // would end the new run at once and an expected one rebuild it.
        ResetEvent(UnexpectedErrorEvent.Get());
        ResetEvent(ExpectedErrorEvent.Get());
        ResetEvent(ThreadTerminatedEvent.Get());

        TheOutputManager<TOutputManagerType> = std::make_unique<TOutputManagerType>();

        auto Thread = std::make_unique<TLoopThread>();
        Thread->WindowHandle = View.PanelHandle();
        Thread->SingleOutput = SingleOutput;
        Thread->OnReport = [this](void* Sender, const std::wstring& Msg) { MsgReport(Sender, Msg); };
        Thread->QueueOnFormThread = [this](TFormThreadCall Call) { View.QueueOnFormThread(std::move(Call)); };
        Thread->OnRunEnded = [this] { OnLoopThreadEnded(); };
        Thread->UnexpectedErrorEvent = UnexpectedErrorEvent.Get();
        Thread->ExpectedErrorEvent = ExpectedErrorEvent.Get();
        Thread->TerminateThreadsEvent = TerminateThreadsEvent.Get();
        Thread->ThreadTerminatedEvent = ThreadTerminatedEvent.Get();
        if (!Thread->Start()) {
            // No run: the form stays idle, with the reason in the list.
            TheOutputManager<TOutputManagerType>.reset();
            View.SetStartEnabled(true);
            View.SetStopEnabled(false);
            View.AppendMemoLine(L"OutputLoopThread creation failed");
            return;
        }
        OutputLoopThread = std::move(Thread);
        LoopRunning = true;

        View.AppendMemoLine(L"Output Thread Started");
    }

    void btStopClick() {
        if (StopPending || !View.IsStopEnabled()) return;
        StopPending = true;
        View.SetStopEnabled(false);
        View.SetStartEnabled(false);

        if (OutputLoopThread) OutputLoopThread->Terminate();
        if (LoopRunning) WaitForThreadTerminated();
        // The lines the loop thread handed over meanwhile, and its end if it came.
        View.ProcessWaitingMessages();
        if (StopPending && !LoopRunning) FinishStop();
    }

    void chkDupAllOutputsClick() { View.SetOutputNumberEnabled(!View.IsAllOutputsChecked()); }

    void MsgReport(void*, const std::wstring& Msg) { View.AppendMemoLine(Msg); }

    void DisableStart() { View.SetStartEnabled(false); }

    void ViewerWndProc(TMessage& Message) {
        if (Message.Msg == WM_OCCLUSION_STATUS) {
            Occluded = true;
        } else if (Message.Msg == WM_SIZE && TheOutputManager<TOutputManagerType>) {
            TheOutputManager<TOutputManagerType>->NotifyWindowResized();
        } else if (Message.Msg == WM_DESTROY) {
            // Only a panel destroyed from outside gets here (the form puts the
            // old procedure back before it destroys the panel itself): the
            // program ends as when the user closes the form.
            View.CloseWhenLoopRuns();
        }
        PanelMessageArrived = true;
        const HWND Panel = View.PanelHandle();
        Message.Result = OldViewerWndProc != nullptr
                             ? CallWindowProcW(OldViewerWndProc, Panel, Message.Msg, Message.WParam, Message.LParam)
                             : DefWindowProcW(Panel, Message.Msg, Message.WParam, Message.LParam);
    }

    INT SingleOutput = -1;
    TOwnedHandle UnexpectedErrorEvent;
    TOwnedHandle ExpectedErrorEvent;
    TOwnedHandle TerminateThreadsEvent;
    TOwnedHandle ThreadTerminatedEvent;
    // The loop thread of the run going on, freed as soon as its end arrives.
    std::unique_ptr<TLoopThread> OutputLoopThread;
    WNDPROC OldViewerWndProc = nullptr;
    std::unique_ptr<TWindowProcedureInstance> ViewerWndProcInstance;

    // A loop thread has been started and its end has not arrived yet.
    bool IsLoopRunning() const { return LoopRunning; }
    // Stop was pressed and waits for the loop thread's end.
    bool IsStopPending() const { return StopPending; }

private:
    void CreateFormEvent(TOwnedHandle& Event, BOOL ManualReset, const wchar_t* FailureLine) {
        Event = TOwnedHandle(CreateEventW(nullptr, ManualReset, FALSE, nullptr));
        if (Event) return;
        View.AppendMemoLine(FailureLine);
        DisableStart();
    }

    void WaitForThreadTerminated() {
        for (DWORD Waited = 0; Waited < StopWaitMs; Waited += StopWaitSliceMs) {
            if (WaitForSingleObjectEx(ThreadTerminatedEvent.Get(), StopWaitSliceMs, FALSE) == WAIT_OBJECT_0) return;
            View.ServeWorkersDuringWait();
        }
    }

    // The loop thread's run is over (its capture threads are gone too); the
    // notice of a run that EndRunNow has already ended changes nothing.
    void OnLoopThreadEnded() {
        if (!LoopRunning) return;
        // The thread has queued this as its last act: waiting for it is brief.
        OutputLoopThread.reset();
        LoopRunning = false;
        if (StopPending) FinishStop();
    }

    void FinishStop() {
        StopPending = false;
        TheOutputManager<TOutputManagerType>.reset();
        View.SetStartEnabled(true);
        View.SetStopEnabled(false);
        ResetEvent(TerminateThreadsEvent.Get());
        if (CloseAfterStop) {
            CloseAfterStop = false;
            View.CloseWhenLoopRuns();
        }
    }

    void EndRunNow() {
        if (!LoopRunning) return;
        if (OutputLoopThread) {
            OutputLoopThread->Terminate();
            while (WaitForSingleObjectEx(OutputLoopThread->ThreadHandle(), StopWaitSliceMs, FALSE) == WAIT_TIMEOUT) {
                View.ServeWorkersDuringWait();
            }
            OutputLoopThread.reset();
        }
        LoopRunning = false;
        StopPending = false;
    }

    IFormView& View;
    bool LoopRunning = false;
    bool StopPending = false;
    bool CloseAfterStop = false;
    bool FormClosed = false;
};
