#include "OneThread.h"

#include <new>

#include "CaptureThread.h"

TOneThread::TOneThread() : TTHREAD_DATA{}, ThreadHandle(nullptr), Started(false), Cancelled(false) {}

std::unique_ptr<TOneThread> TOneThread::CreateSuspended() {
    std::unique_ptr<TOneThread> Thread(new (std::nothrow) TOneThread());
    if (!Thread) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Thread->ThreadHandle = CreateThread(nullptr, 0, Body, Thread.get(), CREATE_SUSPENDED, nullptr);
    if (!Thread->ThreadHandle) return nullptr;
    return Thread;
}

TOneThread::~TOneThread() {
    if (!ThreadHandle) return;
    if (Started) {
        WaitForSingleObjectEx(ThreadHandle, INFINITE, FALSE);
    } else {
        // The body sees the flag and returns at once, so the suspended thread
        // does not outlive its object.
        Cancelled = true;
        if (ResumeThread(ThreadHandle) != static_cast<DWORD>(-1)) WaitForSingleObjectEx(ThreadHandle, INFINITE, FALSE);
    }
    CloseHandle(ThreadHandle);
}

bool TOneThread::Start() {
    if (Started || !ThreadHandle) return false;
    Started = ResumeThread(ThreadHandle) != static_cast<DWORD>(-1);
    return Started;
}

DWORD WINAPI TOneThread::Body(LPVOID Self) {
    TOneThread* Thread = static_cast<TOneThread*>(Self);
    if (Thread->Cancelled) return 0;
    return CaptureThreadProc(static_cast<TTHREAD_DATA*>(Thread));
}
