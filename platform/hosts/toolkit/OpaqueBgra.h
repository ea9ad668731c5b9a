// Every 32-bit source layout the hosts meet made into our frame pixels:
// B8G8R8A8 with opaque alpha, rows and columns in the target's order.
#pragma once

#include <cstdint>

#include "SourceImage.h"

namespace platform::toolkit {

// One source pixel as an opaque B8G8R8A8 value.
uint32_t OpaquePixel(const uint8_t* pixel, ByteOrder order);

// Row `targetRow` of the target's coordinates, as the source stores it.
const uint8_t* SourceRow(const SourceImage& image, LONG targetRow);

// Pixels [x0, x1) of target row `y` from the source; true when any of them
// differed from what the target held.
bool CopyRowOpaque(const SourceImage& image, LONG y, LONG x0, LONG x1, const PixelBlock& target);

// `rect` in target coordinates, inside both the image and the target.
void CopyOpaque(const SourceImage& image, const RECT& rect, const PixelBlock& target);

}  // namespace platform::toolkit
