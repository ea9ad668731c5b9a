// Frames of an output whose scale is below the desktop's: the copied image,
// at the output's own size, is magnified into the frame by nearest-neighbour
// sampling, one changed rectangle at a time, so an idle part of the output
// costs nothing. A whole magnification (2 at a scale of 1 beside a panel at
// 2) repeats every pixel exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "seam/Host.h"

namespace platform::wayland {

class WaylandFrameScale {
public:
    WaylandFrameScale(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t targetWidth, uint32_t targetHeight);

    // The image at its own size, where the copy goes before it is magnified.
    PixelBlock Source() { return PixelBlock{source_.data(), sourceWidth_ * 4, sourceWidth_, sourceHeight_}; }
    // Every target pixel whose sample lies in `changed` (source coordinates);
    // empty when none does.
    RECT TargetRect(const RECT& changed) const;
    // Fills `rect` (target coordinates, inside the target) from the source.
    void Scale(const RECT& rect, const PixelBlock& target) const;

private:
    // The first target coordinate whose sample is at or past `source`.
    static LONG FirstSampling(LONG source, uint32_t sourceSize, uint32_t targetSize);

    uint32_t sourceWidth_;
    uint32_t sourceHeight_;
    uint32_t targetWidth_;
    uint32_t targetHeight_;
    std::vector<uint8_t> source_;
    std::vector<uint32_t> columns_;  // source column of every target column
    std::vector<uint32_t> rows_;
};

}  // namespace platform::wayland
