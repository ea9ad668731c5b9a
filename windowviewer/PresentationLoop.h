// The window viewer's presentation loop, interleaved with the window's
// message loop. Written over the three engine types so that the program
// instantiates it with the real engine and tests with fakes, at no run-time cost.
#pragma once

#include <windows.h>

#include "CommandLine.h"
#include "CommonUnit.h"
#include "MainWindow.h"
#include "OutputRebuild.h"
#include "OwnedHandle.h"
#include "WindowProcedure.h"

namespace presentation_loop {

// Makes the loop's output manager reachable from WndProc for exactly as long
// as it exists.
template <class TOutputManagerType>
class TPublishedOutputManager {
public:
    explicit TPublishedOutputManager(TOutputManagerType& OutputManager) {
        TheOutputManager<TOutputManagerType> = &OutputManager;
    }
    ~TPublishedOutputManager() { TheOutputManager<TOutputManagerType> = nullptr; }
    TPublishedOutputManager(const TPublishedOutputManager&) = delete;
    TPublishedOutputManager& operator=(const TPublishedOutputManager&) = delete;
};

// Manual-reset, not signalled, unnamed, default security.
inline bool CreateLoopEvent(TOwnedHandle& Event, LPCWSTR FailureMessage) {
    Event = TOwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (Event) return true;
    ClassifyFailure(nullptr, FailureMessage, L"Error", E_UNEXPECTED, nullptr);
    return false;
}

inline bool IsSignalled(const TOwnedHandle& Event) {
    return WaitForSingleObjectEx(Event.Get(), 0, FALSE) == WAIT_OBJECT_0;
}

// How long a hidden window's pass sleeps at most when nothing happens.
constexpr DWORD HiddenWaitMs = 100;

// A hidden window with nothing to do would make the loop spin: it sleeps
// until a message or one of the two events arrives (or a short time passes);
// the next pass then makes its checks in the usual order.
inline void WaitWhileHidden(const TOwnedHandle& UnexpectedErrorEvent, const TOwnedHandle& ExpectedErrorEvent) {
    const HANDLE Events[] = {UnexpectedErrorEvent.Get(), ExpectedErrorEvent.Get()};
    MsgWaitForMultipleObjects(2, Events, FALSE, HiddenWaitMs, QS_ALLINPUT);
}

}  // namespace presentation_loop

// Runs until the window is closed or an unexpected error; returns the exit
// code (the WM_QUIT code, or 0).
template <class TOutputManagerType, class TThreadManagerType, class TDynamicWaitType>
int RunPresentationLoop() {
    using namespace presentation_loop;

    TOutputManagerType OutputManager;
    const TPublishedOutputManager<TOutputManagerType> Published(OutputManager);
    if (!CreateMainWindow(WndProc<TOutputManagerType>)) return 0;

    TOwnedHandle UnexpectedErrorEvent;
    TOwnedHandle ExpectedErrorEvent;
    TOwnedHandle TerminateThreadsEvent;
    if (!CreateLoopEvent(UnexpectedErrorEvent, L"UnexpectedErrorEvent creation failed") ||
        !CreateLoopEvent(ExpectedErrorEvent, L"ExpectedErrorEvent creation failed") ||
        !CreateLoopEvent(TerminateThreadsEvent, L"TerminateThreadsEvent creation failed"))
        return 0;

    TThreadManagerType ThreadMgr;
    TDynamicWaitType DynamicWait;
    TOutputRebuild<TOutputManagerType, TThreadManagerType, TDynamicWaitType> Rebuild(
        OutputManager, ThreadMgr, DynamicWait,
        TLoopEvents{UnexpectedErrorEvent.Get(), ExpectedErrorEvent.Get(), TerminateThreadsEvent.Get()});
    MSG Message{};
    bool Occluded = true;

    while (Message.message != WM_QUIT) {
        TOUTCOME Ret = OUTCOME_SUCCESS;
        if (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
            // The occlusion notice is for this loop, not for the window.
            if (Message.message == WM_OCCLUSION_STATUS) {
                Occluded = false;
            } else {
                TranslateMessage(&Message);
                DispatchMessageW(&Message);
            }
        } else if (IsSignalled(UnexpectedErrorEvent)) {
            break;
        } else if (Rebuild.IsDue()) {
            Ret = Rebuild.Run(MainWindow, SingleOutput,
                              [](LPCWSTR Failure) { MessageBoxW(nullptr, Failure, L"Error", MB_OK); });
            // Nothing is drawn until the new swap chain reports itself visible.
            Occluded = true;
        } else if (!Occluded) {
            Ret = OutputManager.RenderToWindow(ThreadMgr.GetPointerInfo(), Occluded);
        } else {
            WaitWhileHidden(UnexpectedErrorEvent, ExpectedErrorEvent);
        }

        // An expected error rebuilds on a later pass, after pending messages.
        if (Ret == OUTCOME_EXPECTED_ERROR) {
            SetEvent(ExpectedErrorEvent.Get());
        } else if (Ret != OUTCOME_SUCCESS) {
            break;
        }
    }

    Rebuild.TerminateThreads();
    UnexpectedErrorEvent.Close();
    ExpectedErrorEvent.Close();
    TerminateThreadsEvent.Close();
    return Message.message == WM_QUIT ? static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(Message.wParam)))
                                      : 0;
}
