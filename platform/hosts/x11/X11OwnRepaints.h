// What a duplication does with the repaints of our own windows (see
// X11OwnWindows). A viewer shows itself inside its own picture, one level
// deeper with every frame it presents; each level is a fraction of the one
// above, so a few frames after the desktop went still the nested picture is
// complete and the presents stop changing anything. Repaints that lie only
// inside our windows therefore pass for as many frames as that nesting
// needs after the last change of the desktop, then wait for the next one: a
// viewer whose picture never settles (one as large as what it shows) must
// not feed on its own presents for ever.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

namespace platform::x11 {

class X11OwnRepaints {
public:
    // The most frames of own repaints that one change of the desktop lets pass.
    static constexpr uint32_t kMostNestedFrames = 120;
    // The frames until a window `own` shows itself smaller than a pixel, in a
    // picture of an output of this size (which is at most what it shows).
    static uint32_t NestedFrames(const std::vector<RECT>& own, LONG outputWidth, LONG outputHeight);
    // True when `rect` lies wholly inside one of `own` (same coordinates).
    static bool InsideOwn(const RECT& rect, const std::vector<RECT>& own);

    X11OwnRepaints(LONG outputWidth, LONG outputHeight) : width_(outputWidth), height_(outputHeight) {}

    // The whole output was read: nothing is held back, and `own` (output
    // coordinates) is where our windows are in that picture.
    void Restart(const std::vector<RECT>& own);
    // Something our windows show changed outside them: damage elsewhere on the
    // screen (on another output too) or the pointer.
    void DesktopChanged() { desktopChanged_ = true; }
    // One frame's damage on this output (output coordinates), with `own` where
    // our windows are now: it passes, together with what was held back, or it
    // is held back and `dirty` is left empty.
    void Filter(const std::vector<RECT>& own, std::vector<RECT>& dirty);

    uint32_t FramesLeft() const { return framesLeft_; }

private:
    LONG width_;
    LONG height_;
    std::vector<RECT> previousOwn_;
    std::vector<RECT> heldBack_;
    uint32_t framesLeft_ = 0;
    bool desktopChanged_ = false;
};

}  // namespace platform::x11
