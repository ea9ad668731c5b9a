#include "raster/ScaledBilinear.h"

#include <algorithm>
#include <cmath>

#include "raster/BilinearKernels.h"
#include "raster/RasterMath.h"
#include "raster/SourceOver.h"

namespace platform::raster {
namespace {

// One filter tap pair along an axis: texels `first` and `first + 1` with
// weights 256 - weight and weight. Taps off either end are folded onto the
// edge texel, which is what clamp addressing gives.
struct TapPair {
    int64_t first;
    uint32_t weight;  // 0 ... 256
};

TapPair TapsAt(double texelCoordinate, uint32_t size) {
    double t = texelCoordinate - 0.5;
    t = std::clamp(t, -1.0e9, 1.0e9);
    const int64_t fixed = static_cast<int64_t>(std::nearbyint(t * 256.0));
    const int64_t first = FloorDiv(fixed, 256);
    const uint32_t weight = static_cast<uint32_t>(fixed - first * 256);
    if (first < 0) {
        return TapPair{0, 0};
    }
    if (first >= int64_t{size} - 1) {
        return TapPair{int64_t{size} - 2, 256};
    }
    return TapPair{first, weight};
}

struct ScaleJob {
    const DrawCall& call;
    const QuadPlan& plan;
    FastPathScratch& scratch;
    uint32_t width;
};

// Target rows of one part; each part keeps its own two filtered rows.
void ScaleRowsPart(void* context, uint32_t part, uint32_t parts) {
    ScaleJob& job = *static_cast<ScaleJob*>(context);
    const TextureView& texture = job.call.pixel.singleSample->texture;
    const RenderTarget& target = job.call.target;
    const uint32_t width = job.width;
    const ColumnTapTable& columns = job.scratch.columns;
    const ColumnTaps taps = columns.Taps();
    const uint32_t midpointStride = columns.MidpointStride();
    PartScratch& own = job.scratch.parts[part];
    const BilinearKernels& kernels = FastestBilinearKernels();
    own.filteredRows.resize(std::max<size_t>(own.filteredRows.size(), size_t{width} * 8));
    own.span.resize(std::max<size_t>(own.span.size(), size_t{width} * 4));
    uint16_t* rows[2] = {own.filteredRows.data(), own.filteredRows.data() + size_t{width} * 4};
    int64_t rowTexel[2] = {-1, -1};
    // Fetches a filtered texel row, evicting the slot that does not hold
    // `keep` (the other tap of the same target row).
    auto filtered = [&](int64_t texelRow, int64_t keep) -> const uint16_t* {
        for (uint32_t k = 0; k < 2; ++k) {
            if (rowTexel[k] == texelRow) {
                return rows[k];
            }
        }
        const uint32_t k = rowTexel[0] == keep ? 1 : 0;
        kernels.filterRow(texture.data + static_cast<size_t>(texelRow) * texture.rowPitch, taps, width, rows[k]);
        rowTexel[k] = texelRow;
        return rows[k];
    };

    const QuadPlan& plan = job.plan;
    const bool blend = plan.output == OutputMode::SourceOver;
    int32_t first = 0, end = 0;
    PartRows(plan.dest, part, parts, first, end);
    for (int32_t y = first; y < end; ++y) {
        TapPair vertical = TapsAt(plan.vScale * (y + 0.5) + plan.vOffset, texture.height);
        if (vertical.weight == 256) {
            vertical = TapPair{vertical.first + 1, 0};
        }
        uint8_t* targetRow = target.data + static_cast<size_t>(y) * target.rowPitch + size_t(plan.dest.x0) * 4;
        uint8_t* out = blend ? own.span.data() : targetRow;
        const uint8_t* texelRow = texture.data + static_cast<size_t>(vertical.first) * texture.rowPitch;
        if (midpointStride != 0 && vertical.weight == 0) {
            kernels.averagePairs(texelRow + columns.FirstOffset(), midpointStride, width, out);
        } else if (midpointStride != 0 && vertical.weight == 128) {
            kernels.averageQuads(texelRow + columns.FirstOffset(), texelRow + texture.rowPitch + columns.FirstOffset(),
                                 midpointStride, width, out);
        } else if (vertical.weight == 0) {
            kernels.filterRowRounded(texelRow, taps, width, out);
        } else {
            const uint16_t* top = filtered(vertical.first, vertical.first + 1);
            const uint16_t* bottom = filtered(vertical.first + 1, vertical.first);
            kernels.blendRows(top, bottom, vertical.weight, width, out);
        }
        if (blend) {
            BlendSourceOverSpan(targetRow, out, width);
        }
    }
}

}  // namespace

void DrawScaledBilinear(const DrawCall& call, const QuadPlan& plan, FastPathScratch& scratch) {
    const TextureView& texture = call.pixel.singleSample->texture;
    const uint32_t width = static_cast<uint32_t>(plan.dest.x1 - plan.dest.x0);
    // The column taps are the same for every row: computed once, shared by the parts.
    scratch.columns.Resize(width);
    for (uint32_t i = 0; i < width; ++i) {
        const double u = plan.uScale * (plan.dest.x0 + i + 0.5) + plan.uOffset;
        const TapPair taps = TapsAt(u, texture.width);
        scratch.columns.Set(i, static_cast<uint32_t>(taps.first), taps.weight);
    }
    scratch.columns.Finish(texture.width);
    ScaleJob job{call, plan, scratch, width};
    scratch.workers.Run(&ScaleRowsPart, &job, scratch.PartsFor(plan.dest, texture.width, texture.height));
}

}  // namespace platform::raster
