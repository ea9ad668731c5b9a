// One client connection to a Wayland compositor. Every thread that waits on
// Wayland events has its own, so that nobody else dispatches the events it
// waits for.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

struct wl_display;

namespace platform::wayland {

class WaylandConnection {
public:
    // Null when the compositor cannot be reached. An empty name means
    // $WAYLAND_DISPLAY, and no $WAYLAND_DISPLAY means no compositor.
    static std::unique_ptr<WaylandConnection> Open(const std::string& displayName);
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* Get() const { return display_; }
    bool Broken() const;
    // Waits until the compositor has handled every request sent so far and
    // dispatches every event it sent meanwhile; false when the connection
    // broke or the compositor did not answer within the peer deadline (the
    // connection then counts as broken).
    bool Roundtrip();
    // The socket a display name stands for, for messages.
    static std::string SocketPath(const std::string& displayName);
    // Dispatches what has arrived without waiting.
    void DispatchPending();
    // Dispatches events until `done` holds, the deadline passes or the
    // connection breaks; true when `done` holds.
    bool DispatchUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);
    void Flush();

private:
    explicit WaylandConnection(wl_display* display) : display_(display) {}
    // Reads and dispatches what arrives within `timeout` (zero: no wait).
    void ReadEvents(std::chrono::milliseconds timeout);

    wl_display* display_;
};

}  // namespace platform::wayland
