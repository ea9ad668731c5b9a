#include "raster/FastPaths.h"

#include "raster/ScaledBilinear.h"
#include "raster/TexelCopy.h"

namespace platform::raster {
namespace {

void DrawNothing(const DrawCall&, const QuadPlan&, FastPathScratch&) {}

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
     "texture at least 2 x 2; Replace or SourceOver",
     &DrawScaledBilinear},
};

}  // namespace

std::span<const FastPathEntry> FastPathTable() { return kFastPaths; }

const FastPathEntry* FindFastPath(QuadKind kind) {
    for (const FastPathEntry& entry : kFastPaths) {
        if (entry.kind == kind) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace platform::raster
