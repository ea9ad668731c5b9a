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

}  // namespace

bool AnalyseDrawState(const DrawCall& call, OutputMode& mode) {
    const SingleSampleStage* stage = call.pixel.singleSample;
    if (stage == nullptr || stage->texture.Empty() || stage->texture.layout != call.target.layout) {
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
    const VertexStream& vs = call.vertices;
    const SingleSampleStage& stage = *call.pixel.singleSample;
    const Viewport& vp = call.viewport;
    const float guardX = GuardExtent(vp.width);
    const float guardY = GuardExtent(vp.height);

    // Geometry: six vertices on the four corners of one axis-aligned
    // rectangle, equal w (so attributes are affine), nothing to clip.
    const Float4* registers[6];
    int64_t sx[6];
    int64_t sy[6];
    for (uint32_t i = 0; i < 6; ++i) {
        registers[i] = vs.registers + static_cast<size_t>(firstVertex + i) * vs.registersPerVertex;
        const Float4& p = registers[i][vs.positionRegister];
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) || !std::isfinite(p[3]) ||
            p[3] != registers[0][vs.positionRegister][3]) {
            return plan;
        }
    }
    for (uint32_t t = 0; t < 2; ++t) {
        const Float4* positions[3] = {&registers[3 * t][vs.positionRegister],
                                      &registers[3 * t + 1][vs.positionRegister],
                                      &registers[3 * t + 2][vs.positionRegister]};
        if (!InsideViewVolume(positions, guardX, guardY)) {
            return plan;
        }
    }
    for (uint32_t i = 0; i < 6; ++i) {
        sx[i] = SnappedScreenX(registers[i][vs.positionRegister], vp);
        sy[i] = SnappedScreenY(registers[i][vs.positionRegister], vp);
    }
    int64_t x0 = sx[0], x1 = sx[0], y0 = sy[0], y1 = sy[0];
    for (uint32_t i = 1; i < 6; ++i) {
        x0 = std::min(x0, sx[i]);
        x1 = std::max(x1, sx[i]);
        y0 = std::min(y0, sy[i]);
        y1 = std::max(y1, sy[i]);
    }
    if (x0 == x1 || y0 == y1) {
        return plan;
    }
    Corner corners[4];  // index: bit 0 right, bit 1 bottom
    int cornerOf[6];
    for (uint32_t i = 0; i < 6; ++i) {
        if ((sx[i] != x0 && sx[i] != x1) || (sy[i] != y0 && sy[i] != y1)) {
            return plan;
        }
        cornerOf[i] = (sx[i] == x1 ? 1 : 0) | (sy[i] == y1 ? 2 : 0);
        const Float4& coord = registers[i][stage.coordRegister];
        Corner& c = corners[cornerOf[i]];
        const float u = coord[stage.uComponent];
        const float v = coord[stage.vComponent];
        if (!std::isfinite(u) || !std::isfinite(v) || (c.seen && (c.rawU != u || c.rawV != v))) {
            return plan;
        }
        c = Corner{u * static_cast<double>(stage.texture.width), v * static_cast<double>(stage.texture.height),
                   u, v, true};
    }
    // Two front-facing triangles that tile the rectangle: each uses three
    // distinct corners and they leave out opposite corners.
    int missing[2];
    for (uint32_t t = 0; t < 2; ++t) {
        const int a = cornerOf[3 * t], b = cornerOf[3 * t + 1], c = cornerOf[3 * t + 2];
        if (a == b || b == c || a == c) {
            return plan;
        }
        missing[t] = 6 - a - b - c;
        const uint32_t i = 3 * t;
        const int64_t area = (sx[i + 1] - sx[i]) * (sy[i + 2] - sy[i]) - (sx[i + 2] - sx[i]) * (sy[i + 1] - sy[i]);
        if (area <= 0) {
            return plan;
        }
    }
    if ((missing[0] ^ missing[1]) != 3) {
        return plan;
    }

    // The texel mapping U(x, y) = U0 + dUdx (x - X0) + dUdy (y - Y0), in pixels.
    const double left = static_cast<double>(x0) / kSubpixelOne;
    const double top = static_cast<double>(y0) / kSubpixelOne;
    const double width = static_cast<double>(x1 - x0) / kSubpixelOne;
    const double height = static_cast<double>(y1 - y0) / kSubpixelOne;
    if (std::fabs(corners[0].u + corners[3].u - corners[1].u - corners[2].u) > kAffineTolerance ||
        std::fabs(corners[0].v + corners[3].v - corners[1].v - corners[2].v) > kAffineTolerance) {
        return plan;
    }
    const double dUdx = (corners[1].u - corners[0].u) / width;
    const double dUdy = (corners[2].u - corners[0].u) / height;
    const double dVdx = (corners[1].v - corners[0].v) / width;
    const double dVdy = (corners[2].v - corners[0].v) / height;
    auto texelU = [&](double x, double y) { return corners[0].u + dUdx * (x - left) + dUdy * (y - top); };
    auto texelV = [&](double x, double y) { return corners[0].v + dVdx * (x - left) + dVdy * (y - top); };

    const PixelRect scissor = ScissorRect(vp, call.target);
    plan.dest.x0 = std::max(FirstCentreAtOrAfter(x0), scissor.x0);
    plan.dest.y0 = std::max(FirstCentreAtOrAfter(y0), scissor.y0);
    plan.dest.x1 = std::min(FirstCentreAtOrAfter(x1), scissor.x1);
    plan.dest.y1 = std::min(FirstCentreAtOrAfter(y1), scissor.y1);
    if (plan.dest.Empty()) {
        plan.kind = QuadKind::CoversNothing;
        return plan;
    }

    // 1:1 copies: the mapping is a signed permutation and every covered pixel
    // centre lands on a texel centre inside the texture. The deviation from
    // the ideal integer mapping is affine, so checking the four extreme
    // pixels bounds it everywhere.
    bool unit = true;
    const int32_t sXU = UnitStep(dUdx, unit), sYU = UnitStep(dUdy, unit);
    const int32_t sXV = UnitStep(dVdx, unit), sYV = UnitStep(dVdy, unit);
    const bool rows = unit && sXU != 0 && sYV != 0 && sYU == 0 && sXV == 0;
    const bool columns = unit && sXU == 0 && sYV == 0 && sYU != 0 && sXV != 0;
    if (rows || columns) {
        const double firstU = texelU(plan.dest.x0 + 0.5, plan.dest.y0 + 0.5) - 0.5;
        const double firstV = texelV(plan.dest.x0 + 0.5, plan.dest.y0 + 0.5) - 0.5;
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
            aligned = NearInteger(texelU(x, y) - 0.5, static_cast<double>(iu)) &&
                      NearInteger(texelV(x, y) - 0.5, static_cast<double>(iv)) && iu >= 0 &&
                      iu < stage.texture.width && iv >= 0 && iv < stage.texture.height;
        }
        if (aligned) {
            plan.kind = rows ? QuadKind::TexelRows : QuadKind::TexelColumns;
            plan.texelX = static_cast<int32_t>(tx);
            plan.texelY = static_cast<int32_t>(ty);
            plan.stepXU = sXU;
            plan.stepXV = sXV;
            plan.stepYU = sYU;
            plan.stepYV = sYV;
            return plan;
        }
    }

    // Scaled: axis-aligned without mirroring, linear both ways, clamped.
    const SamplerDesc& sampler = stage.sampler;
    if (dUdx > 0.0 && dVdy > 0.0 && std::fabs(dUdy) * height < kAffineTolerance &&
        std::fabs(dVdx) * width < kAffineTolerance && MinifiesLinearly(sampler.filter) &&
        MagnifiesLinearly(sampler.filter) && sampler.addressU == AddressMode::Clamp &&
        sampler.addressV == AddressMode::Clamp && stage.texture.width >= 2 && stage.texture.height >= 2) {
        plan.kind = QuadKind::ScaledBilinear;
        plan.uScale = dUdx;
        plan.uOffset = corners[0].u - dUdx * left;
        plan.vScale = dVdy;
        plan.vOffset = corners[0].v - dVdy * top;
    }
    return plan;
}

}  // namespace platform::raster
