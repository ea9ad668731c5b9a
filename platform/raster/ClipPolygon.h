// Clipping of one triangle in homogeneous clip space, before the divide.
#pragma once

#include <cstdint>

#include "raster/RasterTypes.h"

namespace platform::raster {

// Each plane can add one vertex to the triangle's three.
inline constexpr uint32_t kClipPlaneCount = 7;
inline constexpr uint32_t kMaxClipVertices = 3 + kClipPlaneCount;

struct ClipVertex {
    Float4 registers[kMaxRegisters];
};

struct ClipPolygon {
    ClipVertex vertices[kMaxClipVertices];
    uint32_t count = 0;
};

// Clips `polygon` (convex, registers [0, registerCount)) to the view volume
// that the rasterizer accepts: 0 <= z <= w, w > 0, and |x| <= guardX * w,
// |y| <= guardY * w. Every register is interpolated linearly in clip space,
// which keeps perspective-correct attributes correct. The result may have
// fewer than three vertices (nothing left).
void ClipToViewVolume(ClipPolygon& polygon, uint32_t registerCount, uint32_t positionRegister,
                      float guardX, float guardY);

// True when the three positions need no clipping at all.
bool InsideViewVolume(const Float4* const positions[3], float guardX, float guardY);

}  // namespace platform::raster
