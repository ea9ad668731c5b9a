// The output merger of a 4-byte UNORM render target: optional blending in
// float, the write mask and the sample mask, then UNORM conversion.
#pragma once

#include <cstdint>

#include "raster/RasterTypes.h"

namespace platform::raster {

// Merges the pixel shader's `colour` (r, g, b, a) into the target pixel at
// (x, y), which the caller has checked to lie inside the target. The colour
// is clamped to [0, 1] first, as for every UNORM target; with blending on,
// result = op(colour * srcFactor, target * destFactor), clamped again.
void MergePixel(const RenderTarget& target, const OutputMergerState& state, uint32_t x, uint32_t y,
                const Float4& colour);

}  // namespace platform::raster
