// Copies a screen-copy buffer into the frame texture's storage: only the
// rectangles asked for, as B8G8R8A8 with opaque alpha, with rows or columns
// in reverse order where the buffer has them so (rows written bottom first,
// an output transform that flips).
#pragma once

#include <cstdint>
#include <vector>

#include "seam/Host.h"

namespace platform::wayland {

// The screen-copy buffer the frame was written into.
struct ShmFrameImage : ConstPixelBlock {
    uint32_t format = 0;  // wl_shm.format
    bool rowsFlipped = false;     // the frame's first row is the buffer's last
    bool columnsFlipped = false;  // the frame's first column is the buffer's last
};

// The 32-bit wl_shm formats we can read.
bool ShmFormatReadable(uint32_t format);
// A rectangle in buffer coordinates as the same pixels in frame coordinates,
// clipped to the frame; empty when nothing is left.
RECT BufferRectToFrame(const ShmFrameImage& image, RECT rect);
// `rect` in frame coordinates, inside both the image and the target.
void CopyToFrame(const ShmFrameImage& image, const RECT& rect, const PixelBlock& target);
// The same for a rectangle the compositor called damaged, which may hold far
// more than what changed (a compositor may send one box around every change
// on the output): the image is compared with the previous frame still in the
// target, tile by tile, and only the tiles that differ are copied and
// appended to `changed`, neighbours merged. `scratch` is kept by the
// caller, so that repeated calls allocate nothing.
struct ChangedTileScratch {
    std::vector<size_t> above;
    std::vector<size_t> reaching;
};
void CopyChangedToFrame(const ShmFrameImage& image, const RECT& rect, const PixelBlock& target,
                        std::vector<RECT>& changed, ChangedTileScratch& scratch);

}  // namespace platform::wayland
