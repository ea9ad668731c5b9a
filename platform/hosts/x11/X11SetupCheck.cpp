#include "X11SetupCheck.h"

#include <cstring>

#include <xcb/xcb.h>

namespace platform::x11 {

namespace {

// A walk over the block that refuses every read past its end.
class SetupWalk {
public:
    explicit SetupWalk(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    template <typename T>
    bool Take(T& value) {
        if (bytes_.size() - offset_ < sizeof(T)) return false;
        std::memcpy(&value, bytes_.data() + offset_, sizeof(T));
        offset_ += sizeof(T);
        return true;
    }
    bool Skip(size_t count) {
        if (bytes_.size() - offset_ < count) return false;
        offset_ += count;
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t offset_ = 0;
};

bool ScreenWellFormed(SetupWalk& walk) {
    xcb_screen_t screen;
    if (!walk.Take(screen)) return false;
    bool rootVisualFound = false;
    for (uint8_t d = 0; d < screen.allowed_depths_len; ++d) {
        xcb_depth_t depth;
        if (!walk.Take(depth)) return false;
        for (uint16_t v = 0; v < depth.visuals_len; ++v) {
            xcb_visualtype_t visual;
            if (!walk.Take(visual)) return false;
            if (visual.visual_id == screen.root_visual && depth.depth == screen.root_depth) rootVisualFound = true;
        }
    }
    return rootVisualFound;
}

}  // namespace

bool SetupWellFormed(std::span<const uint8_t> setup) {
    SetupWalk walk(setup);
    xcb_setup_t head;
    if (!walk.Take(head)) return false;
    if (head.status != 1 || size_t{head.length} * 4 + 8 != setup.size()) return false;
    // The vendor's name, padded to four bytes.
    if (!walk.Skip((size_t{head.vendor_len} + 3) / 4 * 4)) return false;
    if (!walk.Skip(size_t{head.pixmap_formats_len} * sizeof(xcb_format_t))) return false;
    if (head.roots_len == 0) return false;
    for (uint8_t s = 0; s < head.roots_len; ++s) {
        if (!ScreenWellFormed(walk)) return false;
    }
    return true;
}

}  // namespace platform::x11
