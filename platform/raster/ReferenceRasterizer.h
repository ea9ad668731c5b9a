// The reference path: Direct3D 11 rasterization of one triangle, used for
// everything the fast paths do not take and as the yardstick they are tested
// against.
//
// Per triangle: reject non-finite positions; clip in homogeneous space
// against 0 <= z <= w (depth clip), w > 0 and a guard band of
// kGuardBandPixels around the viewport (ClipPolygon.h); perspective divide
// and viewport transform; snap to 1/256 pixel; cull back faces (clockwise on
// screen is front); cover the pixels whose centres are inside by the top-left
// rule (TriangleSetup.h), within the scissor of the viewport and target; run
// the pixel stage on perspective-correct attributes; output merger
// (OutputMerger.h).
#pragma once

#include <cstdint>

#include "raster/RasterTypes.h"

namespace platform::raster {

// Draws triangle `index` (vertices 3 * index to 3 * index + 2) of `call`,
// whose state has been checked by the caller.
void DrawReferenceTriangle(const DrawCall& call, uint32_t index);

}  // namespace platform::raster
