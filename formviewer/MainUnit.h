// The main form: the viewer panel with its replaced window procedure, the
// progress list, Start and Stop, the output choice, and the four events the
// capture runs share. Each Start makes a new output manager and a new loop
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

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>

#include <windows.h>

#include "CommonUnit.h"
#include "MainThreadCall.h"
#include "MainThreadMessageBoxes.h"
#include "MainUnitControls.h"
#include "MainUnitState.h"
#include "OutputLoopThread.h"
#include "OwnedHandle.h"
#include "PlatformMessagePump.h"
#include "WindowProcedureInstance.h"

template <class TEngine>
class TMainUnitFrmOf final : public TMainUnitControls {
public:
    using TOutputManagerType = typename TEngine::TOutputManagerType;
    using TLoopThread = TOutputLoopThread<TEngine>;

    // Stop waits this long for the loop thread, in slices between which it
    // shows the message boxes that worker threads raise meanwhile.
    static constexpr DWORD StopWaitMs = 1000;
    static constexpr DWORD StopWaitSliceMs = 10;

    explicit TMainUnitFrmOf(QWidget* Parent = nullptr) : TMainUnitControls(Parent) {
        QObject::connect(btStart, &QPushButton::clicked, this, [this] { btStartClick(); });
        QObject::connect(btStop, &QPushButton::clicked, this, [this] { btStopClick(); });
        QObject::connect(chkDupAllOutputs, &QCheckBox::toggled, this, [this] { chkDupAllOutputsClick(); });
        FormCreate();
    }

    // The program can also end without closing the form: a run still going
    // is ended here, waiting as long as it takes.
    ~TMainUnitFrmOf() override {
        EndRunNow();
        if (!FormClosed) FormClose();
    }

    void FormCreate() {
        if (!(OSVersionInfo.dwMajorVersion > 6 ||
              (OSVersionInfo.dwMajorVersion == 6 && OSVersionInfo.dwMinorVersion >= 2))) {
            MessageBoxW(nullptr, L"Required Windows 8 or higher", L"Velmar Skyrift", MB_OK);
            // Taken as soon as the event loop runs.
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        }

        CreateFormEvent(UnexpectedErrorEvent, TRUE, L"UnexpectedErrorEvent creation failed");
        CreateFormEvent(ExpectedErrorEvent, TRUE, L"ExpectedErrorEvent creation failed");
        CreateFormEvent(TerminateThreadsEvent, TRUE, L"TerminateThreadsEvent creation failed");
        CreateFormEvent(ThreadTerminatedEvent, FALSE, L"ThreadTerminatedEvent creation failed");

        if (const HWND Panel = pnViewer->Handle()) {
            OldViewerWndProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Panel, GWLP_WNDPROC));
            ViewerWndProcInstance =
                std::make_unique<TWindowProcedureInstance>(Panel, [this](TMessage& Message) { ViewerWndProc(Message); });
            SetWindowLongPtrW(Panel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TWindowProcedureInstance::Procedure()));
        }
    }

    void FormClose() {
        FormClosed = true;
        UnexpectedErrorEvent.Close();
        ExpectedErrorEvent.Close();
        TerminateThreadsEvent.Close();
        ThreadTerminatedEvent.Close();
        TheOutputManager<TOutputManagerType>.reset();
        if (ViewerWndProcInstance) {
            SetWindowLongPtrW(pnViewer->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OldViewerWndProc));
            ViewerWndProcInstance.reset();
            OldViewerWndProc = nullptr;
        }
    }

    void btStartClick() {
        // Also guards calls that do not come from the button.
        if (!btStart->isEnabled()) return;
        btStop->setEnabled(true);
        btStart->setEnabled(false);
        SingleOutput = chkDupAllOutputs->isChecked() ? -1 : spnOutput->value();

        // A former run may have ended with these set: an unexpected error
        // would end the new run at once and an expected one rebuild it.
        ResetEvent(UnexpectedErrorEvent.Get());
        ResetEvent(ExpectedErrorEvent.Get());
        ResetEvent(ThreadTerminatedEvent.Get());

        TheOutputManager<TOutputManagerType> = std::make_unique<TOutputManagerType>();

        auto* Thread = new TLoopThread;  // runs only once started below
        Thread->WindowHandle = pnViewer->Handle();
        Thread->SingleOutput = SingleOutput;
        Thread->ReportTarget = this;
        Thread->OnReport = [this](void* Sender, const std::wstring& Msg) { MsgReport(Sender, Msg); };
        Thread->UnexpectedErrorEvent = UnexpectedErrorEvent.Get();
        Thread->ExpectedErrorEvent = ExpectedErrorEvent.Get();
        Thread->TerminateThreadsEvent = TerminateThreadsEvent.Get();
        Thread->ThreadTerminatedEvent = ThreadTerminatedEvent.Get();
        QObject::connect(Thread, &QThread::finished, this, [this] { OnLoopThreadEnded(); });
        QObject::connect(Thread, &QThread::finished, Thread, &QObject::deleteLater);
        OutputLoopThread = Thread;
        LoopRunning = true;
        Thread->start();

        AppendMemoLine(QStringLiteral("Output Thread Started"));
    }

    void btStopClick() {
        if (StopPending || !btStop->isEnabled()) return;
        StopPending = true;
        btStop->setEnabled(false);
        btStart->setEnabled(false);

        if (OutputLoopThread) OutputLoopThread->requestInterruption();
        if (LoopRunning) WaitForThreadTerminated();
        // The lines the loop thread handed over meanwhile, and its end if it came.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        TPlatformMessagePump::DispatchPending();
        if (StopPending && !LoopRunning) FinishStop();
    }

    void chkDupAllOutputsClick() { spnOutput->setEnabled(!chkDupAllOutputs->isChecked()); }

    void MsgReport(void*, const std::wstring& Msg) { AppendMemoLine(QString::fromStdWString(Msg)); }

    void DisableStart() { btStart->setEnabled(false); }

    void ViewerWndProc(TMessage& Message) {
        if (Message.Msg == WM_OCCLUSION_STATUS) {
            Occluded = true;
        } else if (Message.Msg == WM_SIZE && TheOutputManager<TOutputManagerType>) {
            TheOutputManager<TOutputManagerType>->NotifyWindowResized();
        }
        PanelMessageArrived = true;
        Message.Result = OldViewerWndProc != nullptr ? CallWindowProcW(OldViewerWndProc, pnViewer->Handle(), Message.Msg,
                                                                       Message.WParam, Message.LParam)
                                                     : DefWindowProcW(pnViewer->Handle(), Message.Msg, Message.WParam,
                                                                      Message.LParam);
    }

    INT SingleOutput = -1;
    TOwnedHandle UnexpectedErrorEvent;
    TOwnedHandle ExpectedErrorEvent;
    TOwnedHandle TerminateThreadsEvent;
    TOwnedHandle ThreadTerminatedEvent;
    // Cleared by the toolkit when the thread object frees itself.
    QPointer<TLoopThread> OutputLoopThread;
    WNDPROC OldViewerWndProc = nullptr;
    std::unique_ptr<TWindowProcedureInstance> ViewerWndProcInstance;

    // A loop thread has been started and its end has not arrived yet.
    bool IsLoopRunning() const { return LoopRunning; }
    // Stop was pressed and waits for the loop thread's end.
    bool IsStopPending() const { return StopPending; }

protected:
    void closeEvent(QCloseEvent* Event) override {
        if (LoopRunning || StopPending) {
            // The events and the output manager must outlive the run: end it
            // first, and close once Stop has finished.
            CloseAfterStop = true;
            if (!StopPending) btStopClick();
            Event->ignore();
            return;
        }
        if (!FormClosed) FormClose();
        Event->accept();
    }

private:
    void CreateFormEvent(TOwnedHandle& Event, BOOL ManualReset, const wchar_t* FailureLine) {
        Event = TOwnedHandle(CreateEventW(nullptr, ManualReset, FALSE, nullptr));
        if (Event) return;
        AppendMemoLine(QString::fromWCharArray(FailureLine));
        DisableStart();
    }

    void WaitForThreadTerminated() {
        for (DWORD Waited = 0; Waited < StopWaitMs; Waited += StopWaitSliceMs) {
            if (WaitForSingleObjectEx(ThreadTerminatedEvent.Get(), StopWaitSliceMs, FALSE) == WAIT_OBJECT_0) return;
            ServePendingMessageBoxes();
        }
    }

    // The loop thread's run is over (its capture threads are gone too).
    void OnLoopThreadEnded() {
        SynchroniseWithWorkers();
        LoopRunning = false;
        if (StopPending) FinishStop();
    }

    void FinishStop() {
        StopPending = false;
        TheOutputManager<TOutputManagerType>.reset();
        btStart->setEnabled(true);
        btStop->setEnabled(false);
        ResetEvent(TerminateThreadsEvent.Get());
        if (CloseAfterStop) {
            CloseAfterStop = false;
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
    }

    void EndRunNow() {
        if (!LoopRunning) return;
        if (OutputLoopThread) {
            OutputLoopThread->requestInterruption();
            while (!OutputLoopThread->wait(QDeadlineTimer(StopWaitSliceMs))) ServePendingMessageBoxes();
            delete OutputLoopThread.data();
        }
        SynchroniseWithWorkers();
        LoopRunning = false;
        StopPending = false;
    }

    TPlatformMessagePump Pump;
    bool LoopRunning = false;
    bool StopPending = false;
    bool CloseAfterStop = false;
    bool FormClosed = false;
};
