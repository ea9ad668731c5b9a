#include "X11OwnRepaints.h"

#include <algorithm>
#include <cmath>

#include "hosts/toolkit/DirtyRectBounds.h"

namespace platform::x11 {

namespace {

bool SameRects(const std::vector<RECT>& a, const std::vector<RECT>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RECT& x, const RECT& y) {
        return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
    });
}

}  // namespace

uint32_t X11OwnRepaints::NestedFrames(const std::vector<RECT>& own, LONG outputWidth, LONG outputHeight) {
    if (own.empty() || outputWidth <= 0 || outputHeight <= 0) return 0;
    double scale = 0;
    double side = 1;
    for (const RECT& r : own) {
        const double width = std::max<LONG>(r.right - r.left, 1);
        const double height = std::max<LONG>(r.bottom - r.top, 1);
        scale = std::max({scale, width / outputWidth, height / outputHeight});
        side = std::max({side, width, height});
    }
    // A window at least as large as what it shows never shrinks away.
    if (scale >= 1) return kMostNestedFrames;
    // Level n is scale^n of the window; two more frames: the filter reaches a
    // pixel beyond a level, and the window's thread may present once more at
    // an old size before it has seen a new one.
    const double levels = std::ceil(std::log(side) / -std::log(scale));
    return static_cast<uint32_t>(std::min<double>(levels + 2, kMostNestedFrames));
}

bool X11OwnRepaints::InsideOwn(const RECT& rect, const std::vector<RECT>& own) {
    return std::any_of(own.begin(), own.end(), [&](const RECT& o) {
        return rect.left >= o.left && rect.top >= o.top && rect.right <= o.right && rect.bottom <= o.bottom;
    });
}

void X11OwnRepaints::Restart(const std::vector<RECT>& own) {
    heldBack_.clear();
    previousOwn_ = own;
    desktopChanged_ = false;
    framesLeft_ = NestedFrames(own, width_, height_);
}

void X11OwnRepaints::Filter(const std::vector<RECT>& own, std::vector<RECT>& dirty) {
    // One of our windows that appeared, moved or changed size is a change of
    // the desktop itself.
    if (!SameRects(own, previousOwn_)) desktopChanged_ = true;
    previousOwn_ = own;
    const bool elsewhere =
        std::any_of(dirty.begin(), dirty.end(), [&](const RECT& r) { return !InsideOwn(r, own); });
    if (elsewhere || desktopChanged_) {
        framesLeft_ = NestedFrames(own, width_, height_);
        desktopChanged_ = false;
    }
    bool pass = elsewhere;
    if (!pass && framesLeft_ > 0) {
        --framesLeft_;
        pass = true;
    }
    if (pass) {
        dirty.insert(dirty.end(), heldBack_.begin(), heldBack_.end());
        heldBack_.clear();
    } else {
        heldBack_.insert(heldBack_.end(), dirty.begin(), dirty.end());
        toolkit::BoundDirtyRects(heldBack_, width_, height_);
        dirty.clear();
    }
}

}  // namespace platform::x11
