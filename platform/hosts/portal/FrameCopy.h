// Copying the changed parts of a stream buffer into the frame texture's
// storage (B8G8R8A8, opaque), whatever 32-bit byte order the stream uses.
#pragma once

#include <cstdint>
#include <vector>

#include "seam/Host.h"

namespace platform::portal {

// Byte order of one 32-bit pixel in memory; the fourth byte (X) is alpha or
// padding and is never copied: the desktop is opaque.
enum class PixelOrder { BGRX, RGBX, XRGB, XBGR };

// The stream buffer's image.
struct SourceImage : ConstPixelBlock {
    PixelOrder order = PixelOrder::BGRX;
};

// `rect` lies inside both images, which have the same size.
void CopyRect(const SourceImage& source, const PixelBlock& target, const RECT& rect);

// Fills the whole target from a source of another size by nearest-neighbour
// sampling. `columns` is scratch kept by the caller.
void ScaleWhole(const SourceImage& source, const PixelBlock& target, std::vector<uint32_t>& columns);

}  // namespace platform::portal
