#include "raster/FastPaths.h"

#include <algorithm>

#include "raster/ScaledBilinear.h"
#include "raster/TexelCopy.h"

namespace platform::raster {
namespace {

void DrawNothing(const DrawCall&, const QuadPlan&, FastPathScratch&) {}

// A texture that does not store alpha is only scaled replacing (see
// AnalyseQuad): the filtered colour is right, the alpha filtered from the
// undefined bytes is made opaque, as filtering opaque texels gives.
void DrawScaledBilinearFillingAlpha(const DrawCall& call, const QuadPlan& plan, FastPathScratch& scratch) {
    DrawScaledBilinear(call, plan, scratch);
    if (StoresAlpha(call.pixel.singleSample->texture.layout)) return;
    const RenderTarget& target = call.target;
    for (int32_t y = plan.dest.y0; y < plan.dest.y1; ++y) {
        uint8_t* row = target.data + size_t(y) * target.rowPitch;
        for (int32_t x = plan.dest.x0; x < plan.dest.x1; ++x) row[size_t(x) * 4 + 3] = 0xFF;
    }
}

constexpr FastPathEntry kFastPaths[] = {
    {QuadKind::CoversNothing, "a proper rectangle whose covered pixels all lie outside the scissor",
     &DrawNothing},
    {QuadKind::TexelRows,
     "1:1 texel-aligned rectangle read along texel rows: identity, 180 degrees and the mirrors; "
     "Replace or SourceOver",
     &DrawTexelRows},
    {QuadKind::TexelColumns,
     "1:1 texel-aligned rectangle read along texel columns: 90 and 270 degrees and the transposes; "
     "Replace or SourceOver",
     &DrawTexelColumns},
    {QuadKind::ScaledBilinear,
     "axis-aligned rectangle at any positive scale, linear filter both ways, clamp addressing, "
     "texture at least 2 x 2; Replace or SourceOver (Replace only from a texture that does not store alpha)",
     &DrawScaledBilinearFillingAlpha},
};

}  // namespace

uint32_t FastPathScratch::PartsFor(const PixelRect& dest, uint32_t sourceWidth, uint32_t sourceHeight) const {
    const uint64_t pixels = uint64_t(dest.x1 - dest.x0) * uint64_t(dest.y1 - dest.y0);
    const uint64_t largest = std::max(pixels, uint64_t{sourceWidth} * sourceHeight);
    if (pixels < kParallelPixels || largest * 4 < kSplitBytes) {
        return 1;
    }
    return std::min({workers.Concurrency(), kSplitParts, static_cast<uint32_t>(dest.y1 - dest.y0)});
}

void PartRows(const PixelRect& dest, uint32_t part, uint32_t parts, int32_t& first, int32_t& end) {
    const int64_t rows = dest.y1 - dest.y0;
    first = dest.y0 + static_cast<int32_t>(rows * part / parts);
    end = dest.y0 + static_cast<int32_t>(rows * (part + 1) / parts);
}

const FastPathEntry* FindFastPath(QuadKind kind) {
    for (const FastPathEntry& entry : kFastPaths) {
        if (entry.kind == kind) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace platform::raster
