// Keeps exceptions inside the layer: every API entry point runs its body
// through one of these, so std::bad_alloc becomes E_OUTOFMEMORY and nothing
// escapes into the caller.
#pragma once

#include <new>

#include <winerror.h>

namespace platform::com {

template <class Body>
HRESULT GuardHr(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// For entry points without a result (context calls): a failure leaves the
// call without effect.
template <class Body>
void GuardVoid(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
    }
}

}  // namespace platform::com
