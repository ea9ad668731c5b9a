#include "raster/ReferenceRasterizer.h"

#include <algorithm>
#include <cmath>

#include "raster/ClipPolygon.h"
#include "raster/OutputMerger.h"
#include "raster/RasterMath.h"
#include "raster/TriangleSetup.h"

namespace platform::raster {
namespace {

bool Finite(const Float4& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(p[3]);
}

ScreenVertex ToScreen(const Float4* registers, uint32_t positionRegister, const Viewport& vp) {
    const Float4& p = registers[positionRegister];
    const double invW = 1.0 / static_cast<double>(p[3]);
    ScreenVertex s;
    s.x = SnappedScreenX(p, vp);
    s.y = SnappedScreenY(p, vp);
    s.depth = vp.minDepth + p[2] * invW * (static_cast<double>(vp.maxDepth) - vp.minDepth);
    s.invW = invW;
    s.registers = registers;
    return s;
}

// Whether a single-sample stage minifies on this triangle: the level of detail
// log2(max(|d(u,v)/dx|, |d(u,v)/dy|)) in texels, from the screen-space
// gradient of the attribute plane, is above 0.
bool Minifies(const TriangleSetup& setup, const SingleSampleStage& stage) {
    double dudx = 0.0, dudy = 0.0, dvdx = 0.0, dvdy = 0.0;
    // dl_k / dx per pixel = stepX_k * 256 / area.
    const double scale = static_cast<double>(kSubpixelOne) / static_cast<double>(setup.area);
    for (uint32_t k = 0; k < 3; ++k) {
        const Float4& coord = setup.vertices[k].registers[stage.coordRegister];
        const double u = coord[stage.uComponent] * static_cast<double>(stage.texture.width);
        const double v = coord[stage.vComponent] * static_cast<double>(stage.texture.height);
        dudx += u * setup.edges[k].stepX * scale;
        dudy += u * setup.edges[k].stepY * scale;
        dvdx += v * setup.edges[k].stepX * scale;
        dvdy += v * setup.edges[k].stepY * scale;
    }
    const double lengthX = dudx * dudx + dvdx * dvdx;
    const double lengthY = dudy * dudy + dvdy * dvdy;
    return std::max(lengthX, lengthY) > 1.0;
}

void Shade(const DrawCall& call, const TriangleSetup& setup) {
    const VertexStream& vs = call.vertices;
    const SingleSampleStage* single = call.pixel.singleSample;
    const bool minifying = single != nullptr && single->texture.width > 0 && Minifies(setup, *single);
    Float4 inputs[kMaxRegisters];
    for (int32_t y = setup.bounds.y0; y < setup.bounds.y1; ++y) {
        const int64_t py = int64_t{y} * kSubpixelOne + kSubpixelHalf;
        for (int32_t x = setup.bounds.x0; x < setup.bounds.x1; ++x) {
            const int64_t px = int64_t{x} * kSubpixelOne + kSubpixelHalf;
            int64_t e[3];
            bool inside = true;
            for (uint32_t k = 0; k < 3 && inside; ++k) {
                e[k] = setup.EdgeAt(k, px, py);
                inside = e[k] + setup.edges[k].bias > 0;
            }
            if (!inside) {
                continue;
            }
            InterpolateAttributes(setup, e, vs.registersPerVertex, vs.positionRegister, x + 0.5, y + 0.5,
                                  inputs);
            Float4 colour;
            if (single != nullptr) {
                const Float4& coord = inputs[single->coordRegister];
                const Float4 texel = SampleTexture(single->texture, single->sampler, coord[single->uComponent],
                                                   coord[single->vComponent], minifying);
                for (uint32_t c = 0; c < 4; ++c) {
                    colour[c] = texel[single->resultSwizzle[c]];
                }
            } else if (!call.pixel.shader->ShadePixel(inputs, colour)) {
                continue;
            }
            MergePixel(call.target, call.outputMerger, static_cast<uint32_t>(x), static_cast<uint32_t>(y), colour);
        }
    }
}

}  // namespace

void DrawReferenceTriangle(const DrawCall& call, uint32_t index) {
    const VertexStream& vs = call.vertices;
    const uint32_t regs = vs.registersPerVertex;
    const Float4* corner[3];
    const Float4* position[3];
    for (uint32_t i = 0; i < 3; ++i) {
        corner[i] = vs.registers + static_cast<size_t>(3 * index + i) * regs;
        position[i] = &corner[i][vs.positionRegister];
        if (!Finite(*position[i])) {
            return;
        }
    }
    const PixelRect scissor = ScissorRect(call.viewport, call.target);
    if (scissor.Empty()) {
        return;
    }
    const float guardX = GuardExtent(call.viewport.width);
    const float guardY = GuardExtent(call.viewport.height);
    TriangleSetup setup;
    if (InsideViewVolume(position, guardX, guardY)) {
        const ScreenVertex screen[3] = {ToScreen(corner[0], vs.positionRegister, call.viewport),
                                        ToScreen(corner[1], vs.positionRegister, call.viewport),
                                        ToScreen(corner[2], vs.positionRegister, call.viewport)};
        if (SetUpTriangle(screen, scissor, setup)) {
            Shade(call, setup);
        }
        return;
    }
    ClipPolygon polygon;
    polygon.count = 3;
    for (uint32_t i = 0; i < 3; ++i) {
        std::copy(corner[i], corner[i] + regs, polygon.vertices[i].registers);
    }
    ClipToViewVolume(polygon, regs, vs.positionRegister, guardX, guardY);
    // The clipped polygon is convex and keeps the triangle's winding, so a fan
    // from its first vertex covers it exactly once.
    for (uint32_t i = 1; i + 1 < polygon.count; ++i) {
        const ScreenVertex screen[3] = {
            ToScreen(polygon.vertices[0].registers, vs.positionRegister, call.viewport),
            ToScreen(polygon.vertices[i].registers, vs.positionRegister, call.viewport),
            ToScreen(polygon.vertices[i + 1].registers, vs.positionRegister, call.viewport)};
        if (SetUpTriangle(screen, scissor, setup)) {
            Shade(call, setup);
        }
    }
}

}  // namespace platform::raster
