#include "X11OwnWindows.h"

#include <algorithm>

namespace platform::x11 {

void X11OwnWindows::Add(xcb_window_t window) {
    std::lock_guard lock(mutex_);
    windows_.push_back(window);
}

void X11OwnWindows::Remove(xcb_window_t window) {
    std::lock_guard lock(mutex_);
    auto found = std::find(windows_.begin(), windows_.end(), window);
    if (found != windows_.end()) windows_.erase(found);
}

void X11OwnWindows::Snapshot(std::vector<xcb_window_t>& windows) const {
    std::lock_guard lock(mutex_);
    windows.assign(windows_.begin(), windows_.end());
}

}  // namespace platform::x11
