// The pointer over one of our surfaces: the ordinary arrow of the user's
// cursor theme ($XCURSOR_THEME at $XCURSOR_SIZE, the library's own arrow
// when there is no theme), drawn at the surface's whole scale. A surface
// that sets no cursor leaves the pointer undefined while it is over it; on
// many compositors it vanishes. The caller holds its window's lock.
#pragma once

#include <cstdint>

#include "WaylandGlobals.h"

struct wl_cursor_theme;
struct wl_pointer;
struct wl_surface;

namespace platform::wayland {

class WaylandPointerCursor {
public:
    // Watches the globals' seat until destroyed.
    WaylandPointerCursor(WaylandGlobals& globals, wl_surface* window);
    ~WaylandPointerCursor();
    WaylandPointerCursor(const WaylandPointerCursor&) = delete;
    WaylandPointerCursor& operator=(const WaylandPointerCursor&) = delete;

    // The whole scale of the window's surface, for the next enter.
    void SetScale(int32_t scale);
    // Times a cursor was set, for tests.
    uint64_t SetCount() const { return sets_; }

    // Seat and pointer callbacks (the globals and the C listener call these).
    void OnCapabilities(uint32_t capabilities);
    void OnEnter(uint32_t serial, wl_surface* surface);

private:
    // Sets the arrow for the pointer that entered with `serial`.
    void ShowArrow(uint32_t serial);

    WaylandGlobals& globals_;
    wl_surface* window_;
    wl_pointer* pointer_ = nullptr;
    wl_surface* cursorSurface_ = nullptr;
    wl_cursor_theme* theme_ = nullptr;
    int32_t themeScale_ = 0;  // the scale theme_ was loaded for
    int32_t scale_ = 1;
    uint32_t lastSerial_ = 0;
    bool inside_ = false;
    uint64_t sets_ = 0;
};

}  // namespace platform::wayland
