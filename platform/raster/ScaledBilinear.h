// Axis-aligned quads at any positive scale, sampled linearly with clamping:
// the full-window stretch of the shared surface. The filter works in
// integers with the reference's 1/256 texel weights: each target row is the
// horizontal filter of one or two texel rows (8.8 fixed point, exact in 16
// bits), then the vertical filter of those, rounded to nearest.
#pragma once

#include "raster/FastPaths.h"

namespace platform::raster {

// QuadKind::ScaledBilinear.
void DrawScaledBilinear(const DrawCall& call, const QuadPlan& plan, FastPathScratch& scratch);

}  // namespace platform::raster
