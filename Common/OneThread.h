// The form viewer's capture thread object: made suspended, started
// explicitly, and running CaptureThreadProc on its own TTHREAD_DATA fields.
#pragma once

#include <atomic>
#include <memory>

#include "commonTypes.h"

class TOneThread : public TTHREAD_DATA {
public:
    // The OS thread exists but has not run yet. Null when the platform cannot
    // make the thread; GetLastError tells why.
    static std::unique_ptr<TOneThread> CreateSuspended();

    // Closes the thread handle. A thread that was never started is let go
    // without running its body; a started one must already have been told to
    // stop (TerminateThreadsEvent), because this waits for it to end.
    ~TOneThread();
    TOneThread(const TOneThread&) = delete;
    TOneThread& operator=(const TOneThread&) = delete;

    // Runs the body once the fields are filled. False when the thread could
    // not be resumed.
    bool Start();
    HANDLE Handle() const { return ThreadHandle; }

private:
    TOneThread();
    static DWORD WINAPI Body(LPVOID Self);

    HANDLE ThreadHandle;
    bool Started;
    // Set before a never-started thread is resumed for its end.
    std::atomic<bool> Cancelled;
};
