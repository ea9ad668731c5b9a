// A block of pixels someone else owns (a texture's storage, a shared-memory
// buffer, a stream's image), seen without a copy: `height` rows of `width`
// pixels, row r at `data + r * rowPitch`. What one pixel is and how long the
// block stays valid are for the owner to say.
#pragma once

#include <cstdint>

namespace platform {

template <class Byte>
struct PixelBlockOf {
    Byte* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Pixels the holder may write (a frame texture a host brings up to date).
using PixelBlock = PixelBlockOf<uint8_t>;
// Pixels the holder only reads (a texture being sampled, a buffer a host
// copies from).
using ConstPixelBlock = PixelBlockOf<const uint8_t>;

}  // namespace platform
