#include "WaylandPointerCursor.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "WaylandProtocols.h"

namespace platform::wayland {

namespace {

constexpr int kDefaultCursorSize = 24;

WaylandPointerCursor& Of(void* data) { return *static_cast<WaylandPointerCursor*>(data); }

const wl_pointer_listener kPointerListener{
    [](void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t, wl_fixed_t) {
        Of(data).OnEnter(serial, surface);
    },
    [](void*, wl_pointer*, uint32_t, wl_surface*) {},
    [](void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
};

// $XCURSOR_SIZE when it is a sensible size, else the usual one.
int CursorSize() {
    const char* text = std::getenv("XCURSOR_SIZE");
    if (text == nullptr) return kDefaultCursorSize;
    char* end = nullptr;
    const long size = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || size < 8 || size > 256) return kDefaultCursorSize;
    return static_cast<int>(size);
}

}  // namespace

WaylandPointerCursor::WaylandPointerCursor(WaylandGlobals& globals, wl_surface* window)
    : globals_(globals), window_(window) {
    if (globals_.Seat() == nullptr || globals_.Compositor() == nullptr || globals_.Shm() == nullptr) return;
    globals_.WatchSeat([this](uint32_t capabilities) { OnCapabilities(capabilities); });
    OnCapabilities(globals_.SeatCapabilities());
}

WaylandPointerCursor::~WaylandPointerCursor() {
    globals_.WatchSeat(nullptr);
    if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
    if (cursorSurface_ != nullptr) wl_surface_destroy(cursorSurface_);
    if (theme_ != nullptr) wl_cursor_theme_destroy(theme_);
}

void WaylandPointerCursor::SetScale(int32_t scale) {
    scale = std::clamp(scale, 1, 8);
    if (scale == scale_) return;
    scale_ = scale;
    // A pointer already over the window gets the arrow of the new scale.
    if (inside_) ShowArrow(lastSerial_);
}

void WaylandPointerCursor::OnCapabilities(uint32_t capabilities) {
    const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (hasPointer && pointer_ == nullptr) {
        pointer_ = wl_seat_get_pointer(globals_.Seat());
        wl_pointer_add_listener(pointer_, &kPointerListener, this);
    } else if (!hasPointer && pointer_ != nullptr) {
        wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
        inside_ = false;
    }
}

void WaylandPointerCursor::OnEnter(uint32_t serial, wl_surface* surface) {
    inside_ = surface == window_;
    if (!inside_) return;
    lastSerial_ = serial;
    ShowArrow(serial);
}

void WaylandPointerCursor::ShowArrow(uint32_t serial) {
    if (pointer_ == nullptr) return;
    if (theme_ == nullptr || themeScale_ != scale_) {
        if (theme_ != nullptr) wl_cursor_theme_destroy(theme_);
        // Null or an unknown theme: the library falls back to its own arrow.
        theme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), CursorSize() * scale_, globals_.Shm());
        themeScale_ = scale_;
    }
    if (theme_ == nullptr) return;
    wl_cursor* arrow = wl_cursor_theme_get_cursor(theme_, "left_ptr");
    if (arrow == nullptr) arrow = wl_cursor_theme_get_cursor(theme_, "default");
    if (arrow == nullptr || arrow->image_count == 0) return;
    wl_cursor_image* image = arrow->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (buffer == nullptr) return;
    if (cursorSurface_ == nullptr) cursorSurface_ = wl_compositor_create_surface(globals_.Compositor());
    // A theme without images of the asked size gives the nearest; its buffer
    // must still divide by the buffer scale.
    const int32_t scale = (image->width % scale_ == 0 && image->height % scale_ == 0) ? scale_ : 1;
    wl_surface_set_buffer_scale(cursorSurface_, scale);
    wl_surface_attach(cursorSurface_, buffer, 0, 0);
    wl_surface_damage_buffer(cursorSurface_, 0, 0, static_cast<int32_t>(image->width),
                             static_cast<int32_t>(image->height));
    wl_surface_commit(cursorSurface_);
    wl_pointer_set_cursor(pointer_, serial, cursorSurface_, static_cast<int32_t>(image->hotspot_x) / scale,
                          static_cast<int32_t>(image->hotspot_y) / scale);
    ++sets_;
}

}  // namespace platform::wayland
