#include "raster/ScaledBilinear.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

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

// Horizontal filter of two target pixels, four channels each, in 8.8 fixed
// point: left * (256 - w) + right * w, at most 255 * 256.
inline __m128i FilterPair(const uint8_t* row, const uint32_t* offsets, const uint16_t* weights) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i taps = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + offsets[0])),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + offsets[1])));
    const __m128i first = _mm_mullo_epi16(_mm_unpacklo_epi8(taps, zero),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights)));
    const __m128i second = _mm_mullo_epi16(_mm_unpackhi_epi8(taps, zero),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8)));
    return _mm_add_epi16(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second));
}

uint16_t FilterChannel(const uint8_t* row, const uint32_t* offsets, const uint16_t* weights, uint32_t i, uint32_t c) {
    const uint8_t* left = row + offsets[i];
    return static_cast<uint16_t>(left[c] * weights[8 * i] + left[4 + c] * weights[8 * i + 4]);
}

// One texel row filtered horizontally, kept in 8.8 fixed point.
void FilterRow(const uint8_t* row, const uint32_t* offsets, const uint16_t* weights, uint32_t count,
               uint16_t* out) {
    uint32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), FilterPair(row, offsets + i, weights + 8 * i));
    }
    for (; i < count; ++i) {
        for (uint32_t c = 0; c < 4; ++c) {
            out[4 * i + c] = FilterChannel(row, offsets, weights, i, c);
        }
    }
}

// One texel row filtered horizontally and rounded to 8 bits, (h + 128) >> 8:
// the target row when no second texel row contributes.
void FilterRowRounded(const uint8_t* row, const uint32_t* offsets, const uint16_t* weights, uint32_t count,
                      uint8_t* out) {
    const __m128i half = _mm_set1_epi16(128);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i a = _mm_srli_epi16(_mm_add_epi16(FilterPair(row, offsets + i, weights + 8 * i), half), 8);
        const __m128i b =
            _mm_srli_epi16(_mm_add_epi16(FilterPair(row, offsets + i + 2, weights + 8 * i + 16), half), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(a, b));
    }
    for (; i < count; ++i) {
        for (uint32_t c = 0; c < 4; ++c) {
            out[4 * i + c] = static_cast<uint8_t>((FilterChannel(row, offsets, weights, i, c) + 128) >> 8);
        }
    }
}

// Two filtered rows to 8 bits: (h0 * (256 - w) + h1 * w + 32768) >> 16, w in
// 1 ... 255. The products need 32 bits; pmaddwd multiplies signed 16-bit
// values, so both rows are biased by -32768 and the bias (32768 * 256) is
// added back.
void BlendRows(const uint16_t* top, const uint16_t* bottom, uint32_t weight, uint32_t count, uint8_t* out) {
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i weights = _mm_set1_epi32(static_cast<int>((weight << 16) | (256 - weight)));
    const __m128i restore = _mm_set1_epi32(32768 * 256 + 32768);
    auto half = [&](__m128i t, __m128i b, bool high) {
        const __m128i pairs = high ? _mm_unpackhi_epi16(t, b) : _mm_unpacklo_epi16(t, b);
        return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), restore), 16);
    };
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i t0 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * i)), bias);
        const __m128i b0 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * i)), bias);
        const __m128i t1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * i + 8)), bias);
        const __m128i b1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * i + 8)), bias);
        const __m128i p0 = _mm_packs_epi32(half(t0, b0, false), half(t0, b0, true));
        const __m128i p1 = _mm_packs_epi32(half(t1, b1, false), half(t1, b1, true));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(p0, p1));
    }
    for (uint32_t c = 4 * i; c < 4 * count; ++c) {
        out[c] = static_cast<uint8_t>((top[c] * (256 - weight) + bottom[c] * weight + 32768) >> 16);
    }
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
    const uint32_t* offsets = job.scratch.columnOffsets.data();
    const uint16_t* weights = job.scratch.columnWeights.data();
    PartScratch& own = job.scratch.parts[part];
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
        FilterRow(texture.data + static_cast<size_t>(texelRow) * texture.rowPitch, offsets, weights, width, rows[k]);
        rowTexel[k] = texelRow;
        return rows[k];
    };

    const QuadPlan& plan = job.plan;
    const bool blend = plan.output == OutputMode::SourceOver;
    int32_t first = 0, end = 0;
    PartRows(plan.dest, part, parts, first, end);
    for (int32_t y = first; y < end; ++y) {
        TapPair taps = TapsAt(plan.vScale * (y + 0.5) + plan.vOffset, texture.height);
        if (taps.weight == 256) {
            taps = TapPair{taps.first + 1, 0};
        }
        uint8_t* targetRow = target.data + static_cast<size_t>(y) * target.rowPitch + size_t(plan.dest.x0) * 4;
        uint8_t* out = blend ? own.span.data() : targetRow;
        if (taps.weight == 0) {
            FilterRowRounded(texture.data + static_cast<size_t>(taps.first) * texture.rowPitch, offsets, weights,
                             width, out);
        } else {
            const uint16_t* top = filtered(taps.first, taps.first + 1);
            const uint16_t* bottom = filtered(taps.first + 1, taps.first);
            BlendRows(top, bottom, taps.weight, width, out);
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
    scratch.columnOffsets.resize(std::max<size_t>(scratch.columnOffsets.size(), width));
    scratch.columnWeights.resize(std::max<size_t>(scratch.columnWeights.size(), size_t{width} * 8));
    for (uint32_t i = 0; i < width; ++i) {
        const double u = plan.uScale * (plan.dest.x0 + i + 0.5) + plan.uOffset;
        const TapPair taps = TapsAt(u, texture.width);
        scratch.columnOffsets[i] = static_cast<uint32_t>(taps.first * 4);
        std::fill_n(&scratch.columnWeights[8 * size_t{i}], 4, static_cast<uint16_t>(256 - taps.weight));
        std::fill_n(&scratch.columnWeights[8 * size_t{i} + 4], 4, static_cast<uint16_t>(taps.weight));
    }
    ScaleJob job{call, plan, scratch, width};
    scratch.workers.Run(&ScaleRowsPart, &job, scratch.PartsFor(plan.dest));
}

}  // namespace platform::raster
