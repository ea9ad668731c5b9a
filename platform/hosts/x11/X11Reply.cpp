#include "X11Reply.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>

#include <xcb/xcbext.h>

#include "hosts/toolkit/PeerDeadline.h"

namespace platform::x11 {

bool WaitForReply(xcb_connection_t* connection, unsigned int sequence, void** reply, xcb_generic_error_t** error) {
    *reply = nullptr;
    *error = nullptr;
    if (xcb_flush(connection) <= 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + toolkit::PeerDeadline();
    const int fd = xcb_get_file_descriptor(connection);
    for (;;) {
        // Also true once the connection has broken, with nothing in either.
        if (xcb_poll_for_reply(connection, sequence, reply, error) != 0) return *reply != nullptr || *error != nullptr;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        // Another thread may read this connection and take our reply off the
        // socket: look again at least every 20 ms rather than trust the wake.
        const auto slice = std::min<int64_t>(std::chrono::ceil<std::chrono::milliseconds>(left).count(), 20);
        pollfd descriptor{fd, POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(slice));
    }
    shutdown(fd, SHUT_RDWR);
    return false;
}

bool RoundTrip(xcb_connection_t* connection) {
    return TakeReply(xcb_get_input_focus_reply, connection, xcb_get_input_focus(connection)) != nullptr;
}

}  // namespace platform::x11
