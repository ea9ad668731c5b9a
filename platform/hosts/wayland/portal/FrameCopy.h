// Copying the changed parts of a stream buffer into the frame texture's
// storage (B8G8R8A8, opaque), whatever 32-bit byte order the stream uses.
#pragma once

#include <cstdint>
#include <vector>

#include "host/Host.h"

namespace platform::portal {

// Byte order of one 32-bit pixel in memory; the fourth byte (X) is alpha or
// padding and is never copied: the desktop is opaque.
enum class PixelOrder { BGRX, RGBX, XRGB, XBGR };

struct SourceImage {
    const uint8_t* pixels = nullptr;
    uint32_t stride = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    PixelOrder order = PixelOrder::BGRX;
};

// `rect` lies inside both images, which have the same size.
void CopyRect(const SourceImage& source, const HostFrameTarget& target, const RECT& rect);

// Fills the whole target from a source of another size by nearest-neighbour
// sampling. `columns` is scratch kept by the caller.
void ScaleWhole(const SourceImage& source, const HostFrameTarget& target, std::vector<uint32_t>& columns);

}  // namespace platform::portal
