// Windows for tests and benchmarks: window classes registered once for the
// whole program (the class registry outlives each test's host), shown
// windows of a given client size, and the thread's queue emptied between
// steps.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include <windows.h>

namespace test_support {

// Registers the class `name` of this module with `procedure` the first time
// it is asked for; the class's atom, or 0 when it could not be registered
// (asked again, it tries again). Not for a class the program unregisters.
inline ATOM RegisterTestWindowClass(LPCWSTR name, WNDPROC procedure) {
    static std::mutex mutex;
    static std::map<std::wstring, ATOM> registered;
    std::lock_guard lock(mutex);
    ATOM& atom = registered[name];
    if (atom != 0) return atom;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = name;
    atom = RegisterClassExW(&windowClass);
    return atom;
}

// Dispatches what waits in the calling thread's queue.
inline void DispatchPendingMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// Takes what waits in the calling thread's queue without dispatching it, so
// that nothing leaks into the next test.
inline void DiscardPendingMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// A top-level WS_OVERLAPPEDWINDOW window of `className` whose client area is
// `clientWidth` x `clientHeight`, shown, with the messages that brought
// dispatched; null when it cannot be made.
inline HWND CreateShownTestWindow(LPCWSTR className, LPCWSTR title, UINT clientWidth, UINT clientHeight) {
    RECT frame{0, 0, static_cast<LONG>(clientWidth), static_cast<LONG>(clientHeight)};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    const HWND window = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, 0, 0, frame.right - frame.left,
                                        frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return nullptr;
    ShowWindow(window, SW_SHOW);
    DispatchPendingMessages();
    return window;
}

}  // namespace test_support
