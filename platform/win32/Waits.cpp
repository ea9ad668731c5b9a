// WaitForSingleObject(Ex) and WaitForMultipleObjects(Ex). Every object's
// state sits under the dispatcher lock, so "all signalled" is checked and
// consumed in one step and no wait-all ever takes a partial share.
#include <array>
#include <chrono>

#include "EntryPoint.h"
#include "HandleTable.h"
#include "seam/Host.h"

namespace platform::win32 {
namespace {

using Objects = std::array<std::shared_ptr<WaitableObject>, MAXIMUM_WAIT_OBJECTS>;

// Index of the satisfied object (0 for wait-all), or -1. Dispatcher lock held.
int TrySatisfy(const Objects& objects, DWORD count, bool waitAll) {
    if (waitAll) {
        for (DWORD i = 0; i < count; ++i) {
            if (!objects[i]->IsSignalled()) return -1;
        }
        for (DWORD i = 0; i < count; ++i) objects[i]->OnWaitSatisfied();
        return 0;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (objects[i]->IsSignalled()) {
            objects[i]->OnWaitSatisfied();
            return int(i);
        }
    }
    return -1;
}

DWORD Wait(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
    }
    Objects objects;
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = HandleTable::Instance().LookupAs<WaitableObject>(handles[i]);
        if (!objects[i]) return Fail(ERROR_INVALID_HANDLE, WAIT_FAILED);
    }
    if (waitAll) {
        // The same object twice cannot be waited for all at once.
        for (DWORD i = 0; i < count; ++i) {
            for (DWORD j = i + 1; j < count; ++j) {
                if (objects[i] == objects[j]) return Fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
            }
        }
    }

    if (milliseconds == 0) {
        std::lock_guard lock(DispatcherMutex());
        const int satisfied = TrySatisfy(objects, count, waitAll);
        return satisfied >= 0 ? WAIT_OBJECT_0 + DWORD(satisfied) : DWORD(WAIT_TIMEOUT);
    }
    const bool forever = milliseconds == INFINITE;
    const auto deadline = forever ? std::chrono::steady_clock::time_point::max()
                                  : std::chrono::steady_clock::now() + CurrentHost().Clock().WaitDuration(milliseconds);
    std::unique_lock lock(DispatcherMutex());
    for (;;) {
        const int satisfied = TrySatisfy(objects, count, waitAll);
        if (satisfied >= 0) return WAIT_OBJECT_0 + DWORD(satisfied);
        if (forever) {
            DispatcherSignal().wait(lock);
        } else if (DispatcherSignal().wait_until(lock, deadline) == std::cv_status::timeout) {
            if (TrySatisfy(objects, count, waitAll) >= 0) continue;
            return WAIT_TIMEOUT;
        }
    }
}

}  // namespace
}  // namespace platform::win32

using namespace platform::win32;

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return Guarded<DWORD>(WAIT_FAILED, [&] { return Wait(1, &hHandle, false, dwMilliseconds); });
}

// No asynchronous procedure calls exist in this subset, so alertable waits
// behave as plain ones.
extern "C" DWORD WINAPI WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL) {
    return Guarded<DWORD>(WAIT_FAILED, [&] { return Wait(1, &hHandle, false, dwMilliseconds); });
}

extern "C" DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                               DWORD dwMilliseconds) {
    return Guarded<DWORD>(WAIT_FAILED,
                          [&] { return Wait(nCount, lpHandles, bWaitAll != FALSE, dwMilliseconds); });
}

extern "C" DWORD WINAPI WaitForMultipleObjectsEx(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                                 DWORD dwMilliseconds, BOOL) {
    return Guarded<DWORD>(WAIT_FAILED,
                          [&] { return Wait(nCount, lpHandles, bWaitAll != FALSE, dwMilliseconds); });
}
