// Source-over blending of one span of 8-bit pixels, in integers: colour
// SRC_ALPHA / INV_SRC_ALPHA / ADD and alpha ONE / ZERO / ADD, rounded to
// nearest exactly as the float output merger rounds it.
#pragma once

#include <cstdint>

namespace platform::raster {

// dst[i] = src[i] over dst[i] for `count` pixels; alpha is byte 3 of a pixel
// in both layouts, the other three bytes are colour channels.
void BlendSourceOverSpan(uint8_t* dst, const uint8_t* src, uint32_t count);

}  // namespace platform::raster
