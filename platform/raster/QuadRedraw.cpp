#include "raster/QuadRedraw.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::raster {
namespace {

// Pixels i of an axis whose sample coordinate scale * (i + 0.5) + offset lies
// in [low, high), widened by one pixel each way against rounding.
void PixelsSampling(double low, double high, double scale, double offset, int32_t first, int32_t end,
                    int32_t& from, int32_t& to) {
    const auto toPixel = [&](double coordinate, bool up) -> int64_t {
        if (std::isinf(coordinate)) return coordinate < 0 ? first : end;
        const double pixel = (coordinate - offset) / scale - 0.5;
        const double clamped = std::clamp(pixel, static_cast<double>(first) - 2.0, static_cast<double>(end) + 2.0);
        return up ? static_cast<int64_t>(std::ceil(clamped)) + 1 : static_cast<int64_t>(std::floor(clamped)) - 1;
    };
    from = static_cast<int32_t>(std::clamp<int64_t>(toPixel(low, false), first, end));
    to = static_cast<int32_t>(std::clamp<int64_t>(toPixel(high, true) + 1, first, end));
}

}  // namespace

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    return PixelRect{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

QuadPlan ClipPlan(const QuadPlan& plan, const PixelRect& within) {
    QuadPlan clipped = plan;
    clipped.dest = Intersect(plan.dest, within);
    if (clipped.dest.Empty()) {
        clipped.dest = PixelRect{};
        return clipped;
    }
    // Texel copies address texels from the first pixel: move it along.
    const int32_t a = clipped.dest.x0 - plan.dest.x0;
    const int32_t b = clipped.dest.y0 - plan.dest.y0;
    clipped.texelX = plan.texelX + a * plan.stepXU + b * plan.stepYU;
    clipped.texelY = plan.texelY + a * plan.stepXV + b * plan.stepYV;
    return clipped;
}

PixelRect QuadFootprint(const QuadPlan& plan, const TextureView& texture, const PixelRect& texels) {
    if (texels.Empty() || plan.dest.Empty()) return PixelRect{};
    if (plan.kind == QuadKind::ScaledBilinear) {
        // Texel k takes part in a sample at coordinate c when c - 0.5, rounded
        // to 1/256, lies in [k - 1, k + 1); the clamped edges take every sample
        // beyond them.
        constexpr double kRounding = 1.0 / 256.0;
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        const double uLow = texels.x0 <= 0 ? -kInfinity : texels.x0 - 0.5 - kRounding;
        const double uHigh = texels.x1 >= static_cast<int32_t>(texture.width) ? kInfinity : texels.x1 + 0.5 + kRounding;
        const double vLow = texels.y0 <= 0 ? -kInfinity : texels.y0 - 0.5 - kRounding;
        const double vHigh = texels.y1 >= static_cast<int32_t>(texture.height) ? kInfinity : texels.y1 + 0.5 + kRounding;
        PixelRect footprint;
        PixelsSampling(uLow, uHigh, plan.uScale, plan.uOffset, plan.dest.x0, plan.dest.x1, footprint.x0, footprint.x1);
        PixelsSampling(vLow, vHigh, plan.vScale, plan.vOffset, plan.dest.y0, plan.dest.y1, footprint.y0, footprint.y1);
        return footprint;
    }
    // Texel copies: the steps form a signed permutation, so its transpose
    // takes a texel offset back to the pixel offset.
    const auto pixelOf = [&](int64_t tx, int64_t ty, int64_t& a, int64_t& b) {
        const int64_t dx = tx - plan.texelX;
        const int64_t dy = ty - plan.texelY;
        a = plan.stepXU * dx + plan.stepXV * dy;
        b = plan.stepYU * dx + plan.stepYV * dy;
    };
    int64_t a0 = 0, b0 = 0, a1 = 0, b1 = 0;
    pixelOf(texels.x0, texels.y0, a0, b0);
    pixelOf(int64_t{texels.x1} - 1, int64_t{texels.y1} - 1, a1, b1);
    const auto clampX = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, plan.dest.x0, plan.dest.x1)); };
    const auto clampY = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, plan.dest.y0, plan.dest.y1)); };
    return PixelRect{clampX(plan.dest.x0 + std::min(a0, a1)), clampY(plan.dest.y0 + std::min(b0, b1)),
                     clampX(plan.dest.x0 + std::max(a0, a1) + 1), clampY(plan.dest.y0 + std::max(b0, b1) + 1)};
}

}  // namespace platform::raster
