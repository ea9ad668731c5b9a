// The build and rebuild of the output and its capture threads, the step both
// presentation loops share. The first call builds; every later one first
// tears everything down (terminate the capture threads, wait for them, reset
// the terminate and expected-error events, release the threads and the
// output manager's resources), backs off, and then builds again: the
// output, then capture threads on its shared surface.
//
// Written over the three engine types, so that tests run it with fakes.
#pragma once

#include <windows.h>

#include "commonTypes.h"

// The three manual-reset events the loop and the capture threads share.
struct TLoopEvents {
    HANDLE UnexpectedError = nullptr;
    HANDLE ExpectedError = nullptr;
    HANDLE TerminateThreads = nullptr;
};

template <class TOutputManagerType, class TThreadManagerType, class TDynamicWaitType>
class TOutputRebuild {
public:
    TOutputRebuild(TOutputManagerType& OutputManager, TThreadManagerType& ThreadMgr, TDynamicWaitType& DynamicWait,
                   const TLoopEvents& Events)
        : OutputManager(OutputManager), ThreadMgr(ThreadMgr), DynamicWait(DynamicWait), Events(Events) {}
    TOutputRebuild(const TOutputRebuild&) = delete;
    TOutputRebuild& operator=(const TOutputRebuild&) = delete;

    // On the first pass, and whenever an expected error has been signalled.
    bool IsDue() const {
        return FirstTime || WaitForSingleObjectEx(Events.ExpectedError, 0, FALSE) == WAIT_OBJECT_0;
    }

    // `ReportFailure(Text)` tells the user of a failure that ends the run
    // and that no engine call reports itself.
    template <class TReportFailure>
    TOUTCOME Run(HWND Window, INT SingleOutput, TReportFailure&& ReportFailure) {
        if (!FirstTime) {
            SetEvent(Events.TerminateThreads);
            ThreadMgr.WaitForThreadTermination();
            ResetEvent(Events.TerminateThreads);
            ResetEvent(Events.ExpectedError);
            ThreadMgr.ReleaseThreads();
            OutputManager.ReleaseResources();
            DynamicWait.Wait();
        } else {
            FirstTime = false;
        }

        const TOUTCOME Ret = OutputManager.InitializeOutput(Window, SingleOutput, OutputCount, DesktopBounds);
        if (Ret != OUTCOME_SUCCESS) return Ret;
        const HANDLE SharedSurfaceHandle = OutputManager.GetSharedSurfaceHandle();
        if (!SharedSurfaceHandle) {
            ReportFailure(L"Failed to get handle of shared surface");
            return OUTCOME_UNEXPECTED_ERROR;
        }
        return ThreadMgr.StartThreads(SingleOutput, OutputCount, Events.UnexpectedError, Events.ExpectedError,
                                      Events.TerminateThreads, SharedSurfaceHandle, DesktopBounds);
    }

    // The end of a run: the capture threads are told to go and waited for.
    void TerminateThreads() {
        if (SetEvent(Events.TerminateThreads)) ThreadMgr.WaitForThreadTermination();
    }

private:
    TOutputManagerType& OutputManager;
    TThreadManagerType& ThreadMgr;
    TDynamicWaitType& DynamicWait;
    const TLoopEvents Events;
    bool FirstTime = true;
    INT OutputCount = 0;
    RECT DesktopBounds{};
};
