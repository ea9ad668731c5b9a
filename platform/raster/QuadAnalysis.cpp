#include "raster/QuadAnalysis.h"

#include <algorithm>
#include <cmath>

#include "raster/ClipPolygon.h"

namespace platform::raster {
namespace {

// The reference path snaps texel coordinates to 1/256 texel; a coordinate
// this close to a texel centre snaps onto it even after the reference's own
// float rounding, which is what makes the copies exact.
constexpr double kTexelCopyTolerance = 1.0 / 2048.0;
// How far the four corners may be from one affine texel mapping, and how
// large the ignored cross terms of a scaled quad may grow over the quad.
constexpr double kAffineTolerance = 1.0 / 4096.0;

struct Corner {
    double u = 0.0;  // texel units
    double v = 0.0;
    float rawU = 0.0f;
    float rawV = 0.0f;
    bool seen = false;
};

// Pixel i is covered when its centre 256 * i + 128 lies in [start, end).
int32_t FirstCentreAtOrAfter(int64_t fixed) {
    return static_cast<int32_t>(-FloorDiv(kSubpixelHalf - fixed, kSubpixelOne));
}

bool NearInteger(double value, double target) { return std::fabs(value - target) < kTexelCopyTolerance; }

int32_t UnitStep(double slope, bool& ok) {
    const double r = std::nearbyint(slope);
    if (r != -1.0 && r != 0.0 && r != 1.0) {
        ok = false;
        return 0;
    }
    return static_cast<int32_t>(r);
}

// Texel indices beyond this cannot lie inside any texture; it also keeps the
// conversions to integers defined for absurd coordinates.
constexpr double kTexelIndexLimit = 1 << 30;

// The six vertices of a quad, snapped to the 16.8 screen grid, and the
// rectangle they span.
struct SnappedQuad {
    const Float4* registers[6];
    int64_t sx[6];
    int64_t sy[6];
    int64_t x0 = 0;
    int64_t x1 = 0;
    int64_t y0 = 0;
    int64_t y1 = 0;
};

// Finite positions of equal w (so attributes are affine) that need no
// clipping, spanning a rectangle of some area.
bool SnapQuad(const DrawCall& call, uint32_t firstVertex, SnappedQuad& quad) {
    const VertexStream& vs = call.vertices;
    const Viewport& vp = call.viewport;
    for (uint32_t i = 0; i < 6; ++i) {
        quad.registers[i] = vs.registers + static_cast<size_t>(firstVertex + i) * vs.registersPerVertex;
        const Float4& p = quad.registers[i][vs.positionRegister];
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) || !std::isfinite(p[3]) ||
            p[3] != quad.registers[0][vs.positionRegister][3]) {
            return false;
        }
    }
    const float guardX = GuardExtent(vp.width);
    const float guardY = GuardExtent(vp.height);
    for (uint32_t t = 0; t < 2; ++t) {
        const Float4* positions[3] = {&quad.registers[3 * t][vs.positionRegister],
                                      &quad.registers[3 * t + 1][vs.positionRegister],
                                      &quad.registers[3 * t + 2][vs.positionRegister]};
        if (!InsideViewVolume(positions, guardX, guardY)) {
            return false;
        }
    }
    for (uint32_t i = 0; i < 6; ++i) {
        quad.sx[i] = SnappedScreenX(quad.registers[i][vs.positionRegister], vp);
        quad.sy[i] = SnappedScreenY(quad.registers[i][vs.positionRegister], vp);
    }
    quad.x0 = quad.x1 = quad.sx[0];
    quad.y0 = quad.y1 = quad.sy[0];
    for (uint32_t i = 1; i < 6; ++i) {
        quad.x0 = std::min(quad.x0, quad.sx[i]);
        quad.x1 = std::max(quad.x1, quad.sx[i]);
        quad.y0 = std::min(quad.y0, quad.sy[i]);
        quad.y1 = std::max(quad.y1, quad.sy[i]);
    }
    return quad.x0 != quad.x1 && quad.y0 != quad.y1;
}

// Every vertex on a corner of the rectangle (index: bit 0 right, bit 1
// bottom), and the vertices on one corner with the same texture coordinate.
bool MatchCorners(const SnappedQuad& quad, const SingleSampleStage& stage, Corner (&corners)[4],
                  int (&cornerOf)[6]) {
    for (uint32_t i = 0; i < 6; ++i) {
        if ((quad.sx[i] != quad.x0 && quad.sx[i] != quad.x1) || (quad.sy[i] != quad.y0 && quad.sy[i] != quad.y1)) {
            return false;
        }
        cornerOf[i] = (quad.sx[i] == quad.x1 ? 1 : 0) | (quad.sy[i] == quad.y1 ? 2 : 0);
        const Float4& coord = quad.registers[i][stage.coordRegister];
        Corner& c = corners[cornerOf[i]];
        const float u = coord[stage.uComponent];
        const float v = coord[stage.vComponent];
        if (!std::isfinite(u) || !std::isfinite(v) || (c.seen && (c.rawU != u || c.rawV != v))) {
            return false;
        }
        c = Corner{u * static_cast<double>(stage.texture.width), v * static_cast<double>(stage.texture.height),
                   u, v, true};
    }
    return true;
}

// Two front-facing triangles that tile the rectangle: each uses three
// distinct corners and they leave out opposite corners.
bool TilesRectangle(const SnappedQuad& quad, const int (&cornerOf)[6]) {
    int missing[2];
    for (uint32_t t = 0; t < 2; ++t) {
        const int a = cornerOf[3 * t], b = cornerOf[3 * t + 1], c = cornerOf[3 * t + 2];
        if (a == b || b == c || a == c) {
            return false;
        }
        missing[t] = 6 - a - b - c;
        const uint32_t i = 3 * t;
        const int64_t area = (quad.sx[i + 1] - quad.sx[i]) * (quad.sy[i + 2] - quad.sy[i]) -
                             (quad.sx[i + 2] - quad.sx[i]) * (quad.sy[i + 1] - quad.sy[i]);
        if (area <= 0) {
            return false;
        }
    }
    return (missing[0] ^ missing[1]) == 3;
}

// The texel mapping U(x, y) = U0 + dUdx (x - left) + dUdy (y - top), in
// pixels, and V alike.
struct TexelMapping {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
    double u0 = 0.0;
    double v0 = 0.0;
    double dUdx = 0.0;
    double dUdy = 0.0;
    double dVdx = 0.0;
    double dVdy = 0.0;

    double U(double x, double y) const { return u0 + dUdx * (x - left) + dUdy * (y - top); }
    double V(double x, double y) const { return v0 + dVdx * (x - left) + dVdy * (y - top); }
};

// False when the four corners are no affine mapping of the rectangle.
bool AffineMapping(const SnappedQuad& quad, const Corner (&corners)[4], TexelMapping& mapping) {
    mapping.left = static_cast<double>(quad.x0) / kSubpixelOne;
    mapping.top = static_cast<double>(quad.y0) / kSubpixelOne;
    mapping.width = static_cast<double>(quad.x1 - quad.x0) / kSubpixelOne;
    mapping.height = static_cast<double>(quad.y1 - quad.y0) / kSubpixelOne;
    if (std::fabs(corners[0].u + corners[3].u - corners[1].u - corners[2].u) > kAffineTolerance ||
        std::fabs(corners[0].v + corners[3].v - corners[1].v - corners[2].v) > kAffineTolerance) {
        return false;
    }
    mapping.u0 = corners[0].u;
    mapping.v0 = corners[0].v;
    mapping.dUdx = (corners[1].u - corners[0].u) / mapping.width;
    mapping.dUdy = (corners[2].u - corners[0].u) / mapping.height;
    mapping.dVdx = (corners[1].v - corners[0].v) / mapping.width;
    mapping.dVdy = (corners[2].v - corners[0].v) / mapping.height;
    return true;
}

// The pixels whose centres the rectangle covers, cut to the scissor.
PixelRect CoveredPixels(const SnappedQuad& quad, const DrawCall& call) {
    const PixelRect scissor = ScissorRect(call.viewport, call.target);
    PixelRect dest;
    dest.x0 = std::max(FirstCentreAtOrAfter(quad.x0), scissor.x0);
    dest.y0 = std::max(FirstCentreAtOrAfter(quad.y0), scissor.y0);
    dest.x1 = std::min(FirstCentreAtOrAfter(quad.x1), scissor.x1);
    dest.y1 = std::min(FirstCentreAtOrAfter(quad.y1), scissor.y1);
    return dest;
}

// 1:1 copies: the mapping is a signed permutation and every covered pixel
// centre lands on a texel centre inside the texture. The deviation from the
// ideal integer mapping is affine, so checking the four extreme pixels
// bounds it everywhere. Fills the texel fields of `plan`.
bool PlanTexelCopy(const TexelMapping& m, const TextureView& texture, QuadPlan& plan) {
    bool unit = true;
    const int32_t sXU = UnitStep(m.dUdx, unit), sYU = UnitStep(m.dUdy, unit);
    const int32_t sXV = UnitStep(m.dVdx, unit), sYV = UnitStep(m.dVdy, unit);
    const bool rows = unit && sXU != 0 && sYV != 0 && sYU == 0 && sXV == 0;
    const bool columns = unit && sXU == 0 && sYV == 0 && sYU != 0 && sXV != 0;
    if (!rows && !columns) return false;
    const double firstU = m.U(plan.dest.x0 + 0.5, plan.dest.y0 + 0.5) - 0.5;
    const double firstV = m.V(plan.dest.x0 + 0.5, plan.dest.y0 + 0.5) - 0.5;
    bool aligned = std::fabs(firstU) < kTexelIndexLimit && std::fabs(firstV) < kTexelIndexLimit;
    const int64_t tx = aligned ? static_cast<int64_t>(std::nearbyint(firstU)) : 0;
    const int64_t ty = aligned ? static_cast<int64_t>(std::nearbyint(firstV)) : 0;
    for (int corner = 0; corner < 4 && aligned; ++corner) {
        const int64_t a = (corner & 1) ? plan.dest.x1 - 1 - plan.dest.x0 : 0;
        const int64_t b = (corner & 2) ? plan.dest.y1 - 1 - plan.dest.y0 : 0;
        const int64_t iu = tx + a * sXU + b * sYU;
        const int64_t iv = ty + a * sXV + b * sYV;
        const double x = plan.dest.x0 + a + 0.5;
        const double y = plan.dest.y0 + b + 0.5;
        aligned = NearInteger(m.U(x, y) - 0.5, static_cast<double>(iu)) &&
                  NearInteger(m.V(x, y) - 0.5, static_cast<double>(iv)) && iu >= 0 && iu < texture.width &&
                  iv >= 0 && iv < texture.height;
    }
    if (!aligned) return false;
    plan.kind = rows ? QuadKind::TexelRows : QuadKind::TexelColumns;
    plan.texelX = static_cast<int32_t>(tx);
    plan.texelY = static_cast<int32_t>(ty);
    plan.stepXU = sXU;
    plan.stepXV = sXV;
    plan.stepYU = sYU;
    plan.stepYV = sYV;
    return true;
}

// Scaled: axis-aligned without mirroring, linear both ways, clamped. Fills
// the scale fields of `plan`.
bool PlanScaledBilinear(const TexelMapping& m, const SingleSampleStage& stage, QuadPlan& plan) {
    const SamplerDesc& sampler = stage.sampler;
    if (!(m.dUdx > 0.0 && m.dVdy > 0.0 && std::fabs(m.dUdy) * m.height < kAffineTolerance &&
          std::fabs(m.dVdx) * m.width < kAffineTolerance && MinifiesLinearly(sampler.filter) &&
          MagnifiesLinearly(sampler.filter) && sampler.addressU == AddressMode::Clamp &&
          sampler.addressV == AddressMode::Clamp && stage.texture.width >= 2 && stage.texture.height >= 2)) {
        return false;
    }
    plan.kind = QuadKind::ScaledBilinear;
    plan.uScale = m.dUdx;
    plan.uOffset = m.u0 - m.dUdx * m.left;
    plan.vScale = m.dVdy;
    plan.vOffset = m.v0 - m.dVdy * m.top;
    return true;
}

}  // namespace

bool AnalyseDrawState(const DrawCall& call, OutputMode& mode) {
    const SingleSampleStage* stage = call.pixel.singleSample;
    // The fast paths copy bytes: texture and target must order their
    // channels alike. A texture that does not store alpha gets it filled in
    // by the copy.
    if (stage == nullptr || stage->texture.Empty() ||
        (stage->texture.layout == PixelLayout::R8G8B8A8) != (call.target.layout == PixelLayout::R8G8B8A8)) {
        return false;
    }
    for (uint32_t c = 0; c < 4; ++c) {
        if (stage->resultSwizzle[c] != c) {
            return false;
        }
    }
    const OutputMergerState& om = call.outputMerger;
    if ((om.sampleMask & 1u) == 0 || (om.writeMask & kWriteAll) != kWriteAll) {
        return false;
    }
    if (!om.blendEnable) {
        mode = OutputMode::Replace;
        return true;
    }
    if (om.srcBlend == Blend::SrcAlpha && om.destBlend == Blend::InvSrcAlpha && om.blendOp == BlendOp::Add &&
        om.srcBlendAlpha == Blend::One && om.destBlendAlpha == Blend::Zero && om.blendOpAlpha == BlendOp::Add) {
        mode = OutputMode::SourceOver;
        return true;
    }
    return false;
}

QuadPlan AnalyseQuad(const DrawCall& call, uint32_t firstVertex, OutputMode mode) {
    QuadPlan plan;
    plan.output = mode;
    const SingleSampleStage& stage = *call.pixel.singleSample;
    SnappedQuad quad;
    Corner corners[4];
    int cornerOf[6];
    TexelMapping mapping;
    if (!SnapQuad(call, firstVertex, quad) || !MatchCorners(quad, stage, corners, cornerOf) ||
        !TilesRectangle(quad, cornerOf) || !AffineMapping(quad, corners, mapping)) {
        return plan;
    }
    plan.dest = CoveredPixels(quad, call);
    if (plan.dest.Empty()) {
        plan.kind = QuadKind::CoversNothing;
        return plan;
    }
    // The scaled kernels filter alpha as stored. Replacing, no colour
    // depends on it, so a texture without alpha can be scaled too (the
    // target's alpha is made opaque afterwards); blended, it takes the
    // general path.
    if (!PlanTexelCopy(mapping, stage.texture, plan) &&
        (StoresAlpha(stage.texture.layout) || mode == OutputMode::Replace)) {
        PlanScaledBilinear(mapping, stage, plan);
    }
    return plan;
}

}  // namespace platform::raster
