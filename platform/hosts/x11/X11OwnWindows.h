// The windows this process shows on the desktop it mirrors. Their repaints
// are our own presents coming back as desktop damage; left alone they would
// feed on themselves (each present a new frame, each frame a new present),
// so a duplication holds changes that lie only inside them back until the
// desktop changes somewhere else.
#pragma once

#include <mutex>
#include <vector>

#include <xcb/xcb.h>

namespace platform::x11 {

class X11OwnWindows {
public:
    void Add(xcb_window_t window);
    void Remove(xcb_window_t window);
    // Copies the current list into `windows` (reusing its storage).
    void Snapshot(std::vector<xcb_window_t>& windows) const;

private:
    mutable std::mutex mutex_;
    std::vector<xcb_window_t> windows_;
};

}  // namespace platform::x11
