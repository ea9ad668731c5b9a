#include "WaylandConnection.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "WaylandProtocols.h"

namespace platform::wayland {

std::unique_ptr<WaylandConnection> WaylandConnection::Open(const std::string& displayName) {
    if (displayName.empty()) {
        const char* fromEnvironment = std::getenv("WAYLAND_DISPLAY");
        if (fromEnvironment == nullptr || *fromEnvironment == '\0') return nullptr;
    }
    wl_display* display = wl_display_connect(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr) return nullptr;
    return std::unique_ptr<WaylandConnection>(new WaylandConnection(display));
}

WaylandConnection::~WaylandConnection() { wl_display_disconnect(display_); }

bool WaylandConnection::Broken() const { return wl_display_get_error(display_) != 0; }

bool WaylandConnection::Roundtrip() { return wl_display_roundtrip(display_) >= 0; }

void WaylandConnection::DispatchPending() { ReadEvents(std::chrono::milliseconds(0)); }

void WaylandConnection::Flush() { wl_display_flush(display_); }

void WaylandConnection::ReadEvents(std::chrono::milliseconds timeout) {
    if (Broken()) return;
    // Events already queued are dispatched first; reading starts only on an
    // empty queue, as the library requires.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) return;
    }
    wl_display_flush(display_);
    pollfd descriptor{wl_display_get_fd(display_), POLLIN, 0};
    const int ready = poll(&descriptor, 1, static_cast<int>(std::min<int64_t>(timeout.count(), 60'000)));
    if (ready > 0 && (descriptor.revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        wl_display_read_events(display_);
    } else {
        wl_display_cancel_read(display_);
    }
    wl_display_dispatch_pending(display_);
}

bool WaylandConnection::DispatchUntil(const std::function<bool()>& done,
                                      std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        ReadEvents(std::chrono::milliseconds(0));
        if (done()) return true;
        if (Broken()) return false;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return false;
        ReadEvents(std::chrono::ceil<std::chrono::milliseconds>(left));
        if (done()) return true;
    }
}

}  // namespace platform::wayland
