#include "raster/TexelCopy.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "raster/SourceOver.h"

namespace platform::raster {
namespace {

uint8_t* TargetPixel(const RenderTarget& target, int32_t x, int32_t y) {
    return target.data + static_cast<size_t>(y) * target.rowPitch + static_cast<size_t>(x) * 4;
}

// Byte distance in the texture between the texels of neighbouring pixels.
struct TexelWalk {
    const uint8_t* first;  // texel of the quad's first pixel
    ptrdiff_t perColumn;   // one pixel to the right
    ptrdiff_t perRow;      // one pixel down
};

TexelWalk WalkOf(const TextureView& texture, const QuadPlan& plan) {
    const ptrdiff_t pitch = static_cast<ptrdiff_t>(texture.rowPitch);
    return TexelWalk{texture.data + static_cast<ptrdiff_t>(plan.texelY) * pitch + ptrdiff_t{plan.texelX} * 4,
                     ptrdiff_t{plan.stepXU} * 4 + plan.stepXV * pitch, ptrdiff_t{plan.stepYU} * 4 + plan.stepYV * pitch};
}

// Any orientation, one target row through the span and the blend.
void BlendRows(const DrawCall& call, const QuadPlan& plan, FastPathScratch& scratch) {
    const TexelWalk walk = WalkOf(call.pixel.singleSample->texture, plan);
    const uint32_t width = static_cast<uint32_t>(plan.dest.x1 - plan.dest.x0);
    scratch.span.resize(std::max<size_t>(scratch.span.size(), size_t{width} * 4));
    for (int32_t y = plan.dest.y0; y < plan.dest.y1; ++y) {
        const uint8_t* texel = walk.first + (y - plan.dest.y0) * walk.perRow;
        uint8_t* span = scratch.span.data();
        for (uint32_t x = 0; x < width; ++x, texel += walk.perColumn) {
            std::memcpy(span + 4 * x, texel, 4);
        }
        BlendSourceOverSpan(TargetPixel(call.target, plan.dest.x0, y), span, width);
    }
}

// Reverses the order of four pixels.
inline __m128i Reverse4(__m128i v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)); }

}  // namespace

void DrawTexelRows(const DrawCall& call, const QuadPlan& plan, FastPathScratch& scratch) {
    if (plan.output == OutputMode::SourceOver) {
        BlendRows(call, plan, scratch);
        return;
    }
    const TexelWalk walk = WalkOf(call.pixel.singleSample->texture, plan);
    const int32_t width = plan.dest.x1 - plan.dest.x0;
    for (int32_t y = plan.dest.y0; y < plan.dest.y1; ++y) {
        const uint8_t* texel = walk.first + (y - plan.dest.y0) * walk.perRow;
        uint8_t* out = TargetPixel(call.target, plan.dest.x0, y);
        if (plan.stepXU > 0) {
            std::memcpy(out, texel, static_cast<size_t>(width) * 4);
            continue;
        }
        // Backwards: pixel x takes the texel x places to the left of the first.
        int32_t x = 0;
        for (; x + 4 <= width; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texel - ptrdiff_t{x + 3} * 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + ptrdiff_t{x} * 4), Reverse4(v));
        }
        for (; x < width; ++x) {
            std::memcpy(out + ptrdiff_t{x} * 4, texel - ptrdiff_t{x} * 4, 4);
        }
    }
}

void DrawTexelColumns(const DrawCall& call, const QuadPlan& plan, FastPathScratch& scratch) {
    if (plan.output == OutputMode::SourceOver) {
        BlendRows(call, plan, scratch);
        return;
    }
    const TexelWalk walk = WalkOf(call.pixel.singleSample->texture, plan);
    const int32_t width = plan.dest.x1 - plan.dest.x0;
    const int32_t height = plan.dest.y1 - plan.dest.y0;
    // Target row b reads along a texel row (perRow is +-4 bytes); target
    // column a steps through texel rows (perColumn is +-pitch). Four target
    // rows are four neighbouring texels of one texel row: one 16-byte load
    // per target column, transposed into four 16-byte target stores.
    const bool rowsForward = walk.perRow > 0;
    constexpr int32_t kTileRows = 16;   // one 64-byte line of each texel row
    constexpr int32_t kTileColumns = 64;
    for (int32_t tileB = 0; tileB < height; tileB += kTileRows) {
        const int32_t endB = std::min(height, tileB + kTileRows);
        for (int32_t tileA = 0; tileA < width; tileA += kTileColumns) {
            const int32_t endA = std::min(width, tileA + kTileColumns);
            int32_t b = tileB;
            for (; b + 4 <= endB; b += 4) {
                // Lowest address of the four texels that rows b..b+3 read.
                const ptrdiff_t lowest = rowsForward ? b * walk.perRow : (b + 3) * walk.perRow;
                int32_t a = tileA;
                for (; a + 4 <= endA; a += 4) {
                    const uint8_t* base = walk.first + lowest + a * walk.perColumn;
                    __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base));
                    __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + walk.perColumn));
                    __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 2 * walk.perColumn));
                    __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 3 * walk.perColumn));
                    if (!rowsForward) {
                        r0 = Reverse4(r0);
                        r1 = Reverse4(r1);
                        r2 = Reverse4(r2);
                        r3 = Reverse4(r3);
                    }
                    // rk holds target column a + k of rows b..b+3; transpose.
                    const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
                    const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
                    const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
                    const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
                    uint8_t* out = TargetPixel(call.target, plan.dest.x0 + a, plan.dest.y0 + b);
                    const ptrdiff_t pitch = static_cast<ptrdiff_t>(call.target.rowPitch);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(t0, t1));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pitch), _mm_unpackhi_epi64(t0, t1));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * pitch), _mm_unpacklo_epi64(t2, t3));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * pitch), _mm_unpackhi_epi64(t2, t3));
                }
                for (; a < endA; ++a) {
                    for (int32_t k = 0; k < 4; ++k) {
                        std::memcpy(TargetPixel(call.target, plan.dest.x0 + a, plan.dest.y0 + b + k),
                                    walk.first + a * walk.perColumn + (b + k) * walk.perRow, 4);
                    }
                }
            }
            for (; b < endB; ++b) {
                for (int32_t a = tileA; a < endA; ++a) {
                    std::memcpy(TargetPixel(call.target, plan.dest.x0 + a, plan.dest.y0 + b),
                                walk.first + a * walk.perColumn + b * walk.perRow, 4);
                }
            }
        }
    }
}

}  // namespace platform::raster
