// Posting, retrieving and waiting for messages: PostMessageW,
// PostThreadMessageW, PostQuitMessage, PeekMessageW, GetMessageW,
// MsgWaitForMultipleObjects, TranslateMessage and DispatchMessageW. Looking
// at the queue first handles what other threads sent and pumps the thread's
// native windows.
#include <algorithm>
#include <chrono>

#include "EntryPoint.h"
#include "MessageQueue.h"
#include "ThreadMessaging.h"
#include "Window.h"
#include "WindowDispatch.h"
#include "WindowTable.h"

namespace platform::win32 {
namespace {

// Native windows cannot wake a blocked GetMessageW, so a thread that owns
// some looks at them this often while it waits.
constexpr std::chrono::milliseconds kNativePollInterval{5};
// MsgWaitForMultipleObjects serves loops with nothing to do (a hidden
// window's): native windows are looked at less often there.
constexpr std::chrono::milliseconds kNativeWaitSlice{20};

BOOL Post(MessageQueue& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD endedError) {
    switch (queue.Post(hwnd, message, wParam, lParam)) {
        case MessageQueue::PostResult::Posted:
            return TRUE;
        case MessageQueue::PostResult::Full:
            return Fail(ERROR_NOT_ENOUGH_QUOTA, FALSE);
        case MessageQueue::PostResult::Ended:
            break;
    }
    return Fail(endedError, FALSE);
}

bool IsThreadFilter(HWND hwnd) { return hwnd == reinterpret_cast<HWND>(intptr_t(-1)); }

// False (with the last error) for a filter that names no window.
bool ValidFilter(HWND hwnd) {
    if (hwnd == nullptr || IsThreadFilter(hwnd) || WindowTable::Instance().Lookup(hwnd)) return true;
    return Fail(ERROR_INVALID_WINDOW_HANDLE, false);
}

bool LookAtQueue(MessageQueue& queue, MSG& msg, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    DeliverPendingSent(queue);
    PumpHostWindows(queue);
    DeliverPendingSent(queue);
    return queue.TakePosted(msg, filter, filterMin, filterMax, remove);
}

// Waits in slices: kernel objects and the queue have separate wake-ups, and
// native windows must be pumped to turn their events into messages. As on
// the real system, signalled objects are reported before waiting input.
DWORD WaitForObjectsOrMessage(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds, DWORD wakeMask) {
    if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count > 0 && handles == nullptr)) {
        return Fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
    }
    const std::shared_ptr<MessageQueue> queue = CurrentQueue();
    const bool forever = milliseconds == INFINITE;
    const auto deadline = forever ? std::chrono::steady_clock::time_point::max()
                                  : std::chrono::steady_clock::now() + CurrentHost().Clock().WaitDuration(milliseconds);
    const BOOL all = waitAll ? TRUE : FALSE;
    // Wait-all with input wants every object and a message at the same time.
    const bool objectsAlone = count > 0 && !(waitAll && wakeMask != 0);
    for (;;) {
        if (objectsAlone) {
            const DWORD objects = WaitForMultipleObjectsEx(count, handles, all, 0, FALSE);
            if (objects != WAIT_TIMEOUT) return objects;
        }
        if (wakeMask != 0) {
            PumpHostWindows(*queue);
            if (queue->HasWaiting()) {
                if (count == 0 || !waitAll) return WAIT_OBJECT_0 + count;
                const DWORD objects = WaitForMultipleObjectsEx(count, handles, TRUE, 0, FALSE);
                if (objects != WAIT_TIMEOUT) return objects;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (!forever && now >= deadline) return WAIT_TIMEOUT;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        const auto slice = forever ? kNativeWaitSlice : std::min(left, kNativeWaitSlice);
        if (objectsAlone) {
            const DWORD objects = WaitForMultipleObjectsEx(count, handles, all, DWORD(slice.count()), FALSE);
            if (objects != WAIT_TIMEOUT) return objects;
        } else {
            queue->WaitForChange(queue->Changes(), slice);
        }
    }
}

}  // namespace
}  // namespace platform::win32

using namespace platform::win32;

extern "C" DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                                  DWORD dwMilliseconds, DWORD dwWakeMask) {
    return Guarded<DWORD>(WAIT_FAILED, [&] {
        return WaitForObjectsOrMessage(nCount, pHandles, fWaitAll != FALSE, dwMilliseconds, dwWakeMask);
    });
}

extern "C" BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        if (hWnd == nullptr) return Post(*CurrentQueue(), nullptr, Msg, wParam, lParam, ERROR_INVALID_THREAD_ID);
        const std::shared_ptr<Window> window = WindowTable::Instance().Lookup(hWnd);
        if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        return Post(*window->Queue(), hWnd, Msg, wParam, lParam, ERROR_INVALID_WINDOW_HANDLE);
    });
}

extern "C" BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        const std::shared_ptr<MessageQueue> queue = QueueOfThread(idThread);
        if (!queue) return Fail(ERROR_INVALID_THREAD_ID, FALSE);
        return Post(*queue, nullptr, Msg, wParam, lParam, ERROR_INVALID_THREAD_ID);
    });
}

extern "C" VOID WINAPI PostQuitMessage(int nExitCode) {
    GuardedVoid([&] { CurrentQueue()->PostQuit(nExitCode); });
}

extern "C" BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                                    UINT wRemoveMsg) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        if (lpMsg == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
        if (!ValidFilter(hWnd)) return FALSE;
        const bool remove = (wRemoveMsg & PM_REMOVE) != 0;
        return LookAtQueue(*CurrentQueue(), *lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove) ? TRUE : FALSE;
    });
}

extern "C" BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    return Guarded<BOOL>(-1, [&]() -> BOOL {
        if (lpMsg == nullptr) return Fail(ERROR_INVALID_PARAMETER, -1);
        if (!ValidFilter(hWnd)) return -1;
        const std::shared_ptr<MessageQueue> queue = CurrentQueue();
        for (;;) {
            const uint64_t seen = queue->Changes();
            if (LookAtQueue(*queue, *lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) {
                return lpMsg->message == WM_QUIT ? FALSE : TRUE;
            }
            if (queue->OwnsWindows()) {
                queue->WaitForChange(seen, kNativePollInterval);
            } else {
                queue->WaitForChange(seen);
            }
        }
    });
}

extern "C" BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
    if (lpMsg == nullptr) return FALSE;
    // Character messages are not made; key messages still count as translated.
    switch (lpMsg->message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            return TRUE;
        default:
            return FALSE;
    }
}

extern "C" LRESULT WINAPI DispatchMessageW(const MSG* lpMsg) {
    return Guarded<LRESULT>(0, [&]() -> LRESULT {
        if (lpMsg == nullptr) return Fail(ERROR_INVALID_PARAMETER, LRESULT(0));
        if (lpMsg->hwnd == nullptr) return 0;  // a thread message has no procedure
        const std::shared_ptr<Window> window = WindowTable::Instance().Lookup(lpMsg->hwnd);
        if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT(0));
        // Another thread's window is handled by that thread only.
        if (window->ThreadId() != GetCurrentThreadId()) return Fail(ERROR_ACCESS_DENIED, LRESULT(0));
        return CallProcedure(*window, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
    });
}
