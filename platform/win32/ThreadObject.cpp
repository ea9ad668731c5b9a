#include "ThreadObject.h"

#include <thread>

#include "EntryPoint.h"
#include "HandleTable.h"
#include "ThreadIdentity.h"
#include "ThreadMessaging.h"
#include "seam/FreedMemory.h"

namespace platform::win32 {

void ThreadObject::Run() {
    AdoptThreadId(id_);
    {
        std::unique_lock lock(DispatcherMutex());
        DispatcherSignal().wait(lock, [this] { return suspendCount_ == 0; });
    }
    const DWORD exitCode = start_(parameter_);
    // As on the real platform, a thread's windows are gone before anyone
    // waiting for the thread wakes up.
    EndThreadMessaging();
    // A capture thread's end is the end of its generation's duplication.
    ReturnFreedMemory();
    {
        std::lock_guard lock(DispatcherMutex());
        exitCode_ = exitCode;
        ended_ = true;
    }
    DispatcherSignal().notify_all();
}

DWORD ThreadObject::Resume() {
    DWORD previous;
    {
        std::lock_guard lock(DispatcherMutex());
        previous = suspendCount_;
        if (suspendCount_ > 0) --suspendCount_;
    }
    if (previous == 1) DispatcherSignal().notify_all();
    return previous;
}

DWORD ThreadObject::ExitCode() const {
    std::lock_guard lock(DispatcherMutex());
    return exitCode_;
}

}  // namespace platform::win32

using namespace platform::win32;

extern "C" HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress,
                                      LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
    return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
        if (PlannedLastError("CreateThread")) return nullptr;
        if (lpStartAddress == nullptr) return Fail(ERROR_INVALID_PARAMETER, HANDLE(nullptr));
        const bool suspended = (dwCreationFlags & CREATE_SUSPENDED) != 0;
        auto thread = std::make_shared<ThreadObject>(NewThreadId(), lpStartAddress, lpParameter, suspended);
        HANDLE handle = HandleTable::Instance().Insert(thread);
        if (lpThreadId != nullptr) *lpThreadId = thread->Id();
        try {
            // The thread holds its own reference: closing the handle early is allowed.
            std::thread([thread] { thread->Run(); }).detach();
        } catch (...) {
            HandleTable::Instance().Remove(handle);
            return Fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE(nullptr));
        }
        return handle;
    });
}

extern "C" DWORD WINAPI ResumeThread(HANDLE hThread) {
    return Guarded<DWORD>(DWORD(-1), [&]() -> DWORD {
        auto thread = HandleTable::Instance().LookupAs<ThreadObject>(hThread);
        if (!thread) return Fail(ERROR_INVALID_HANDLE, DWORD(-1));
        return thread->Resume();
    });
}

extern "C" BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        auto thread = HandleTable::Instance().LookupAs<ThreadObject>(hThread);
        if (!thread) return Fail(ERROR_INVALID_HANDLE, FALSE);
        if (lpExitCode == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
        *lpExitCode = thread->ExitCode();
        return TRUE;
    });
}
