// Ownership of the buffers libxcb hands out (replies, events, errors): each
// is one malloc'd block that the caller must free. And the one way we wait
// for a reply: with a deadline, and checked before it is used.
#pragma once

#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>

#include <xcb/xcb.h>

#include "X11ReplyChecks.h"

namespace platform::x11 {

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};

template <typename T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

// Waits for the reply or error of request `sequence` until the peer
// deadline. A server that lets it pass counts as gone: the connection is shut
// down, so that it reports itself broken and nothing waits on it again.
// False then, and both are null.
bool WaitForReply(xcb_connection_t* connection, unsigned int sequence, void** reply, xcb_generic_error_t** error);

// Waits, within the peer deadline, until the server has handled every request
// sent so far; false when it did not (or the connection broke). After it,
// xcb_request_check of any earlier request answers without waiting.
bool RoundTrip(xcb_connection_t* connection);

// Reads the reply of `cookie`; a failed request, a reply that does not hold
// what it says it does and a server that does not answer yield null and, when
// asked for, the request's error (never left in the event queue).
// `ReplyFunction` names the reply's type.
template <typename ReplyFunction, typename Cookie>
auto TakeReply(ReplyFunction, xcb_connection_t* connection, Cookie cookie,
               XcbPtr<xcb_generic_error_t>* error = nullptr) {
    using Reply = std::remove_pointer_t<
        std::invoke_result_t<ReplyFunction, xcb_connection_t*, Cookie, xcb_generic_error_t**>>;
    void* raw = nullptr;
    xcb_generic_error_t* rawError = nullptr;
    WaitForReply(connection, cookie.sequence, &raw, &rawError);
    XcbPtr<Reply> reply(static_cast<Reply*>(raw));
    if (reply && !ReplyFits(*reply)) reply.reset();
    XcbPtr<xcb_generic_error_t> ownedError(rawError);
    if (error != nullptr) *error = std::move(ownedError);
    return reply;
}

}  // namespace platform::x11
