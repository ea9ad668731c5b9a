// An image a peer wrote that becomes (part of) a frame: a screen-copy
// buffer, a stream buffer, an image the X server sent, our own presented
// back buffer. Its 32-bit byte order, and which way its rows and columns run
// against the target's.
#pragma once

#include <windows.h>

#include "pixels/PixelBlock.h"

namespace platform::toolkit {

// Byte order of one 32-bit pixel in memory; the fourth byte (X) is alpha or
// padding and is never copied: what we make from it is opaque.
enum class ByteOrder { BGRX, RGBX, XRGB, XBGR };

struct SourceImage : ConstPixelBlock {
    ByteOrder order = ByteOrder::BGRX;
    bool rowsFlipped = false;     // the target's first row is the source's last
    bool columnsFlipped = false;  // the target's first column is the source's last
};

// A rectangle in source coordinates as the same pixels in target
// coordinates, clipped to the image; empty when nothing is left.
RECT SourceRectToTarget(const SourceImage& image, RECT rect);

}  // namespace platform::toolkit
