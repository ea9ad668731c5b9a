// Shared by every Win32 entry point: one-line failure returns, the fault
// plan check, and the guard that keeps exceptions inside the layer.
#pragma once

#include <new>
#include <string_view>

#include <windows.h>

namespace platform::win32 {

// Sets the calling thread's last error and gives back `result`.
template <class R>
R Fail(DWORD error, R result) {
    SetLastError(error);
    return result;
}

// True, with the planned code as last error, when the host's fault plan
// makes this use of `call` fail.
bool PlannedLastError(std::string_view call);

// Runs an entry point's body; an exception (out of memory, a failing lock,
// one thrown by a window procedure) becomes the entry point's failure value.
template <class R, class Body>
R Guarded(R failure, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY, failure);
    } catch (...) {
        return Fail(ERROR_INTERNAL_ERROR, failure);
    }
}

template <class Body>
void GuardedVoid(Body&& body) noexcept {
    try {
        body();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        SetLastError(ERROR_INTERNAL_ERROR);
    }
}

}  // namespace platform::win32
