#include "WaylandConnection.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "WaylandProtocols.h"
#include "hosts/toolkit/PeerDeadline.h"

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

namespace {

void OnSyncDone(void* data, wl_callback* callback, uint32_t) {
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}

const wl_callback_listener kSyncListener{OnSyncDone};

}  // namespace

std::string WaylandConnection::SocketPath(const std::string& displayName) {
    std::string name = displayName;
    if (name.empty()) {
        const char* fromEnvironment = std::getenv("WAYLAND_DISPLAY");
        name = fromEnvironment != nullptr ? fromEnvironment : "wayland-0";
    }
    if (name.front() == '/') return name;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return std::string(runtime != nullptr ? runtime : "") + "/" + name;
}

bool WaylandConnection::Roundtrip() {
    if (Broken()) return false;
    bool done = false;
    wl_callback* callback = wl_display_sync(display_);
    if (callback == nullptr) return false;
    wl_callback_add_listener(callback, &kSyncListener, &done);
    if (DispatchUntil([&] { return done; }, std::chrono::steady_clock::now() + toolkit::PeerDeadline())) return true;
    if (!done) wl_callback_destroy(callback);
    // A compositor that lets the deadline pass counts as gone: with the
    // socket shut down, the connection reports itself broken and nothing
    // waits on it again.
    if (!Broken()) {
        shutdown(wl_display_get_fd(display_), SHUT_RDWR);
        ReadEvents(std::chrono::milliseconds(0));
    }
    return false;
}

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
