// Thread objects (CreateThread): waitable, signalled when the thread ends.
#pragma once

#include <windows.h>

#include "KernelObject.h"

namespace platform::win32 {

class ThreadObject : public WaitableObject {
public:
    ThreadObject(DWORD id, LPTHREAD_START_ROUTINE start, LPVOID parameter, bool suspended)
        : id_(id), start_(start), parameter_(parameter), suspendCount_(suspended ? 1 : 0) {}

    DWORD Id() const { return id_; }
    // The body of the new thread: waits while suspended, runs the routine,
    // ends the thread's windowing, then signals.
    void Run();
    // The previous suspend count; the thread starts when it reaches 0.
    DWORD Resume();
    // STILL_ACTIVE until the thread has ended.
    DWORD ExitCode() const;

    bool IsSignalled() const override { return ended_; }

private:
    const DWORD id_;
    const LPTHREAD_START_ROUTINE start_;
    const LPVOID parameter_;
    // Guarded by the dispatcher lock.
    DWORD suspendCount_;
    bool ended_ = false;
    DWORD exitCode_ = STILL_ACTIVE;
};

}  // namespace platform::win32
