// Rectangle arithmetic of the simulated desktop (half-open RECTs: right and
// bottom are exclusive), and the mapping between desktop orientation and the
// panel orientation in which a rotated output delivers its frames.
#pragma once

#include <algorithm>
#include <cstdint>

#include <dxgi1_2.h>

namespace platform::sim {

inline int64_t RectWidth(const RECT& r) { return int64_t(r.right) - r.left; }
inline int64_t RectHeight(const RECT& r) { return int64_t(r.bottom) - r.top; }
inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline int64_t RectArea(const RECT& r) { return RectEmpty(r) ? 0 : RectWidth(r) * RectHeight(r); }

inline RECT RectIntersection(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return RectEmpty(r) ? RECT{} : r;
}

inline RECT RectBounds(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

inline bool RectContains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

inline bool RectsOverlap(const RECT& a, const RECT& b) { return !RectEmpty(RectIntersection(a, b)); }

inline RECT RectOffset(const RECT& r, LONG dx, LONG dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

inline bool RectContainsPoint(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Calls `emit(RECT)` for up to four rectangles that together cover a minus b.
template <class Emit>
void RectSubtract(const RECT& a, const RECT& b, Emit&& emit) {
    const RECT cut = RectIntersection(a, b);
    if (RectEmpty(cut)) {
        if (!RectEmpty(a)) emit(a);
        return;
    }
    if (cut.top > a.top) emit(RECT{a.left, a.top, a.right, cut.top});
    if (cut.bottom < a.bottom) emit(RECT{a.left, cut.bottom, a.right, a.bottom});
    if (cut.left > a.left) emit(RECT{a.left, cut.top, cut.left, cut.bottom});
    if (cut.right < a.right) emit(RECT{cut.right, cut.top, a.right, cut.bottom});
}

inline bool RotationSwapsAxes(DXGI_MODE_ROTATION rotation) {
    return rotation == DXGI_MODE_ROTATION_ROTATE90 || rotation == DXGI_MODE_ROTATION_ROTATE270;
}

// Maps rectangles and pixels of an output of `width` x `height` desktop
// pixels into its frames. A rotated output scans its panel the other way, so
// its frames hold the desktop image turned back by the rotation: the
// compositor turns them forward again when it places them on the desktop.
class PanelMapping {
public:
    PanelMapping(DXGI_MODE_ROTATION rotation, uint32_t width, uint32_t height)
        : rotation_(rotation), width_(int32_t(width)), height_(int32_t(height)) {}

    uint32_t FrameWidth() const { return uint32_t(RotationSwapsAxes(rotation_) ? height_ : width_); }
    uint32_t FrameHeight() const { return uint32_t(RotationSwapsAxes(rotation_) ? width_ : height_); }

    RECT ToFrame(const RECT& d) const {
        switch (rotation_) {
            case DXGI_MODE_ROTATION_ROTATE90:
                return RECT{d.top, width_ - d.right, d.bottom, width_ - d.left};
            case DXGI_MODE_ROTATION_ROTATE180:
                return RECT{width_ - d.right, height_ - d.bottom, width_ - d.left, height_ - d.top};
            case DXGI_MODE_ROTATION_ROTATE270:
                return RECT{height_ - d.bottom, d.left, height_ - d.top, d.right};
            default:
                return d;
        }
    }

    // Frame pixel of desktop pixel (x, y).
    void ToFrame(int32_t x, int32_t y, int32_t& fx, int32_t& fy) const {
        switch (rotation_) {
            case DXGI_MODE_ROTATION_ROTATE90:
                fx = y;
                fy = width_ - 1 - x;
                return;
            case DXGI_MODE_ROTATION_ROTATE180:
                fx = width_ - 1 - x;
                fy = height_ - 1 - y;
                return;
            case DXGI_MODE_ROTATION_ROTATE270:
                fx = height_ - 1 - y;
                fy = x;
                return;
            default:
                fx = x;
                fy = y;
                return;
        }
    }

private:
    DXGI_MODE_ROTATION rotation_;
    int32_t width_;
    int32_t height_;
};

}  // namespace platform::sim
