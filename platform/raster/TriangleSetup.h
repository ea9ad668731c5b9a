// The setup context of one screen-space triangle: its edge functions with the
// top-left rule, the pixels it may cover, and the interpolation of its
// attributes.
#pragma once

#include <cstdint>

#include "raster/RasterMath.h"
#include "raster/RasterTypes.h"

namespace platform::raster {

// A vertex after the perspective divide and the viewport transform.
struct ScreenVertex {
    int64_t x = 0;         // 16.8 fixed-point pixels
    int64_t y = 0;
    double depth = 0.0;    // z / w mapped to [MinDepth, MaxDepth]
    double invW = 1.0;     // 1 / w, for perspective correction
    const Float4* registers = nullptr;
};

struct TriangleSetup {
    // Edge k runs from vertex k + 1 to vertex k + 2 (mod 3), opposite vertex k.
    // Its edge function at a 16.8 fixed-point point p is
    //   E_k(p) = (xb - xa) * (py - ya) - (yb - ya) * (px - xa)
    //          = stepX * px + stepY * py + constant,
    // positive on the inside of a front-facing (clockwise on screen, y down)
    // triangle. E_k(p) / area is the barycentric weight of vertex k, where
    // area = E_k(vertex k), twice the triangle's area in 1/65536 pixel^2, the
    // same for all three edges.
    struct Edge {
        int64_t stepX = 0;
        int64_t stepY = 0;
        int64_t constant = 0;
        // Top-left rule: a pixel centre exactly on an edge belongs to the
        // triangle only if the edge is a top edge (horizontal, the triangle
        // below it: travelling towards +x) or a left edge (travelling towards
        // -y). Inside means E_k + bias > 0, with bias 1 for those edges and 0
        // otherwise; E_k is an integer, so that is E_k >= 0 or E_k > 0.
        int64_t bias = 0;
    };

    Edge edges[3];
    int64_t area = 0;
    PixelRect bounds;  // pixels whose centres may be inside, cut to the scissor
    ScreenVertex vertices[3];

    int64_t EdgeAt(uint32_t k, int64_t px, int64_t py) const {
        return edges[k].stepX * px + edges[k].stepY * py + edges[k].constant;
    }
};

// Builds the setup context. False when the triangle is culled (back-facing:
// counter-clockwise on screen), degenerate, or covers no pixel of `scissor`.
bool SetUpTriangle(const ScreenVertex (&vertices)[3], const PixelRect& scissor, TriangleSetup& setup);

// Perspective-correct interpolation at a point with barycentric weights
// l0 = E_0 / area, l1 = E_1 / area, l2 = E_2 / area: every attribute a is
//   a = (l0 a0 / w0 + l1 a1 / w1 + l2 a2 / w2) / (l0 / w0 + l1 / w1 + l2 / w2),
// affine in screen space when the three w are equal. The depth is affine in
// screen space (z / w), and the position register receives SV_Position:
// (pixel centre x, pixel centre y, depth, interpolated w).
void InterpolateAttributes(const TriangleSetup& setup, const int64_t (&edgeValues)[3],
                           uint32_t registerCount, uint32_t positionRegister, double centreX,
                           double centreY, Float4* out);

}  // namespace platform::raster
