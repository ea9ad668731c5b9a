// A screen-copy buffer seen as the image it holds: its wl_shm format as a
// byte order, and the rows or columns that run the other way (rows written
// bottom first, an output transform that flips). The toolkit copies it.
#pragma once

#include <cstdint>

#include "hosts/toolkit/SourceImage.h"

namespace platform::wayland {

// The 32-bit wl_shm formats we can read.
bool ShmFormatReadable(uint32_t format);

// Formats laid out in memory as B, G, R and a fourth byte: a frame texture's
// own layout.
bool ShmFormatIsBgrx(uint32_t format);

// Turns an image upside down where it lies.
void FlipRowsInPlace(const PixelBlock& image);

// `format` is one ShmFormatReadable accepts.
toolkit::SourceImage ShmFrameImage(const ConstPixelBlock& buffer, uint32_t format, bool rowsFlipped, bool columnsFlipped);

}  // namespace platform::wayland
