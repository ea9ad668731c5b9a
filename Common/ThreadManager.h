// Starts one capture thread per duplicated output, waits for them to end and
// releases what they used; owns the pointer record that the capture threads
// update and the presentation loop draws from.
//
// The two programs keep their threads in two forms, chosen by the template
// parameter; everything else is shared:
// * TPlainThreadForm (window viewer): the manager holds the 16 TTHREAD_DATA
//   records and starts plain OS threads on them.
// * TThreadObjectForm (form viewer): each thread is a TOneThread object that
//   carries its own record; the waits are reported through OnReport.
#pragma once

#include <memory>

#include "OneThread.h"
#include "commonTypes.h"

// The capacity of one thread manager.
constexpr UINT MAX_CAPTURE_THREADS = 16;

class TPlainThreadForm {
protected:
    // The record to fill for the thread of `Slot`, emptied; never null.
    TTHREAD_DATA* PrepareThread(UINT Slot);
    // After a failed InitializeDx: nothing was started.
    void DiscardThread(UINT Slot);
    // Starts the thread on its record; null when the platform cannot.
    HANDLE StartThread(UINT Slot);
    TTHREAD_DATA& ThreadDataOf(UINT Slot) { return ThreadData[Slot]; }
    void EndThread(UINT Slot, HANDLE Handle);
    void Report(void*, LPCWSTR) {}

private:
    TTHREAD_DATA ThreadData[MAX_CAPTURE_THREADS]{};
};

class TThreadObjectForm {
public:
    // Called with the manager as Sender; empty unless the owner installs one.
    TMsgReportEvent OnReport;

protected:
    // A new thread object, suspended; null when the platform cannot make one.
    TTHREAD_DATA* PrepareThread(UINT Slot);
    // After a failed InitializeDx: the object goes without having run.
    void DiscardThread(UINT Slot);
    // Starts the object's thread and gives up the rest of the time slice;
    // null when it could not be started (the object is gone then).
    HANDLE StartThread(UINT Slot);
    TTHREAD_DATA& ThreadDataOf(UINT Slot) { return *Threads[Slot]; }
    // Destroying the object closes its handle.
    void EndThread(UINT Slot, HANDLE Handle);
    void Report(void* Sender, LPCWSTR Msg);

private:
    std::unique_ptr<TOneThread> Threads[MAX_CAPTURE_THREADS];
};

template <class TThreadForm>
class TThreadmanager : public TThreadForm {
public:
    TThreadmanager();
    ~TThreadmanager();
    TThreadmanager(const TThreadmanager&) = delete;
    TThreadmanager& operator=(const TThreadmanager&) = delete;

    // Called with no threads running. SingleOutput < 0: threads for outputs
    // 0 .. OutputCount - 1; else OutputCount (1) threads for SingleOutput.
    // On a failure the threads started before keep running.
    TOUTCOME StartThreads(INT SingleOutput, INT OutputCount, HANDLE UnexpectedErrorEvent, HANDLE ExpectedErrorEvent,
                          HANDLE TerminateThreadsEvent, HANDLE SharedSurfaceHandle, const RECT& DesktopBounds);
    // One capture thread's device and drawing objects. What was made before
    // a failure stays in the record for ReleaseDxResources.
    static TOUTCOME InitializeDx(TDX_RESOURCES& Resources);
    static void ReleaseDxResources(TDX_RESOURCES& Resources);
    TPOINTER_INFO& GetPointerInfo() { return SharedPointerInfo; }
    // The caller has set TerminateThreadsEvent; returns when every thread ended.
    void WaitForThreadTermination();
    // Called with no thread running; leaves the manager idle.
    void ReleaseThreads();

    UINT GetThreadCount() const { return ThreadCount; }

private:
    UINT ThreadCount;
    TPOINTER_INFO SharedPointerInfo;
    HANDLE ThreadHandles[MAX_CAPTURE_THREADS];
};

extern template class TThreadmanager<TPlainThreadForm>;
extern template class TThreadmanager<TThreadObjectForm>;
