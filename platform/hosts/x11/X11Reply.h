// Ownership of the buffers libxcb hands out (replies, events, errors): each
// is one malloc'd block that the caller must free.
#pragma once

#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>

#include <xcb/xcb.h>

namespace platform::x11 {

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};

template <typename T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

// Reads the reply of `cookie`; a failed request yields null and, when asked
// for, its error (never left in the event queue).
template <typename ReplyFunction, typename Cookie>
auto TakeReply(ReplyFunction replyFunction, xcb_connection_t* connection, Cookie cookie,
               XcbPtr<xcb_generic_error_t>* error = nullptr) {
    xcb_generic_error_t* rawError = nullptr;
    auto* reply = replyFunction(connection, cookie, &rawError);
    XcbPtr<xcb_generic_error_t> ownedError(rawError);
    if (error != nullptr) *error = std::move(ownedError);
    return XcbPtr<std::remove_pointer_t<decltype(reply)>>(reply);
}

}  // namespace platform::x11
