// What a caller needs to redraw part of a fast-path quad: the part of the
// plan inside a rectangle, and the target pixels whose value can depend on a
// rectangle of texels. Every fast path computes a pixel from its absolute
// position alone, so drawing a quad piecewise gives the same pixels as
// drawing it whole.
#pragma once

#include "raster/QuadAnalysis.h"
#include "raster/RasterTypes.h"

namespace platform::raster {

PixelRect Intersect(const PixelRect& a, const PixelRect& b);

// The plan drawing only the pixels of `plan.dest` inside `within`.
QuadPlan ClipPlan(const QuadPlan& plan, const PixelRect& within);

// A rectangle of `plan.dest` that holds every pixel whose filter footprint
// touches `texels` (of `texture`, the quad's texture); may hold more.
// TexelRows, TexelColumns and ScaledBilinear plans only.
PixelRect QuadFootprint(const QuadPlan& plan, const TextureView& texture, const PixelRect& texels);

}  // namespace platform::raster
