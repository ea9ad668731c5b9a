/*
 * Prepares a triangle for rasterizing in integer arithmetic: edge functions, doubled area and the
 * box of pixels to visit. Interpolation then turns a pixel's edge values into vertex weights and
 * shader registers. It divides by the area, so it needs a setup that was accepted.
 */
#include "raster/TriangleSetup.h"

#include <algorithm>

namespace platform::raster {

// On a false return for the area, the edges and bounds have not been written.
bool SetUpTriangle(const ScreenVertex (&vertices)[3], const PixelRect& scissor, TriangleSetup& setup) {
    for (uint32_t i = 0; i < 3; ++i) {
        setup.vertices[i] = vertices[i];
    }
    const ScreenVertex& v0 = vertices[0];
    const ScreenVertex& v1 = vertices[1];
    const ScreenVertex& v2 = vertices[2];
    setup.area = (v1.x - v0.x) * (v2.y - v0.y) - (v2.x - v0.x) * (v1.y - v0.y);
    if (setup.area <= 0) {
        return false;  // back face (counter-clockwise on screen) or no area
    }
    // Edge k lies opposite vertex k: its function is 0 along the edge and equals the area at that
    // vertex, so value / area is the vertex's weight.
    for (uint32_t k = 0; k < 3; ++k) {
        const ScreenVertex& a = vertices[(k + 1) % 3];
        const ScreenVertex& b = vertices[(k + 2) % 3];
        TriangleSetup::Edge& e = setup.edges[k];
        e.stepX = -(b.y - a.y);
        e.stepY = b.x - a.x;
        e.constant = (b.y - a.y) * a.x - (b.x - a.x) * a.y;
        // Y grows downwards and the winding is clockwise, so a top edge runs right and a left edge
        // runs up.
        const bool top = a.y == b.y && b.x > a.x;
        const bool left = b.y < a.y;
        // A centre exactly on an edge has value 0; the bias lifts it above 0 for top and left
        // edges only, which tells apart the two triangles sharing that edge.
        e.bias = (top || left) ? 1 : 0;
    }

    // Pixel i has its centre at 256 * i + 128 in fixed point; keep the pixels
    // whose centres lie within the vertices' bounding box.
    const int64_t minX = std::min({v0.x, v1.x, v2.x});
    const int64_t maxX = std::max({v0.x, v1.x, v2.x});
    const int64_t minY = std::min({v0.y, v1.y, v2.y});
    const int64_t maxY = std::max({v0.y, v1.y, v2.y});
    auto firstCentreAtOrAfter = [](int64_t fixed) {
        return -FloorDiv(kSubpixelHalf - fixed, kSubpixelOne);  // ceil((fixed - 128) / 256)
    };
    auto lastCentreAtOrBefore = [](int64_t fixed) { return FloorDiv(fixed - kSubpixelHalf, kSubpixelOne); };
    setup.bounds.x0 = static_cast<int32_t>(std::max<int64_t>(firstCentreAtOrAfter(minX), scissor.x0));
    setup.bounds.y0 = static_cast<int32_t>(std::max<int64_t>(firstCentreAtOrAfter(minY), scissor.y0));
    // The end is exclusive, hence the + 1. A sliver from 130 to 380 gets first centre 1 and end 1,
    // so it is empty and rejected.
    setup.bounds.x1 = static_cast<int32_t>(std::min<int64_t>(lastCentreAtOrBefore(maxX) + 1, scissor.x1));
    setup.bounds.y1 = static_cast<int32_t>(std::min<int64_t>(lastCentreAtOrBefore(maxY) + 1, scissor.y1));
    return !setup.bounds.Empty();
}

void InterpolateAttributes(const TriangleSetup& setup, const int64_t (&edgeValues)[3],
                           uint32_t registerCount, uint32_t positionRegister, double centreX,
                           double centreY, Float4* out) {
    const double area = static_cast<double>(setup.area);
    double l[3];
    double perspective[3];
    double denominator = 0.0;
    double depth = 0.0;
    for (uint32_t k = 0; k < 3; ++k) {
        l[k] = static_cast<double>(edgeValues[k]) / area;
        // Attributes are linear in screen space only after division by w. Halfway between invW 1
        // and 0.5 the products are 0.5 and 0.25, which normalize to 2/3 and 1/3.
        perspective[k] = l[k] * setup.vertices[k].invW;
        denominator += perspective[k];
        // Depth uses the plain screen weights, without the perspective correction.
        depth += l[k] * setup.vertices[k].depth;
    }
    for (uint32_t k = 0; k < 3; ++k) {
        perspective[k] /= denominator;
    }
    for (uint32_t r = 0; r < registerCount; ++r) {
        if (r == positionRegister) {
            // The position register is built from the pixel itself; its fourth component is the
            // reciprocal of the interpolated invW.
            out[r] = Float4{{static_cast<float>(centreX), static_cast<float>(centreY),
                             static_cast<float>(depth), static_cast<float>(1.0 / denominator)}};
            continue;
        }
        for (uint32_t c = 0; c < 4; ++c) {
            double value = 0.0;
            for (uint32_t k = 0; k < 3; ++k) {
                value += perspective[k] * static_cast<double>(setup.vertices[k].registers[r][c]);
            }
            out[r][c] = static_cast<float>(value);
        }
    }
}

}  // namespace platform::raster
