#include "OpaqueBgra.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::toolkit {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Where blue, green and red sit in a source pixel.
struct ByteIndices {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};

constexpr ByteIndices Indices(ByteOrder order) {
    switch (order) {
        case ByteOrder::BGRX: return {0, 1, 2};
        case ByteOrder::RGBX: return {2, 1, 0};
        case ByteOrder::XRGB: return {3, 2, 1};
        case ByteOrder::XBGR: return {1, 2, 3};
    }
    return {0, 1, 2};
}

// Pixels [x0, x1) of a row already in B8G8R8A8 order, made opaque and
// stored; with kCompare, also compared with what was there.
template <bool kCompare>
bool CopyBgrxRow(const uint8_t* from, uint32_t* to, LONG x0, LONG x1) {
    uint32_t differs = 0;
    LONG x = x0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    __m128i changed = _mm_setzero_si128();
    for (; x + 4 <= x1; x += 4) {
        const __m128i pixels = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size_t(x) * 4)), opaque);
        auto* slot = reinterpret_cast<__m128i*>(to + x);
        if constexpr (kCompare) changed = _mm_or_si128(changed, _mm_xor_si128(pixels, _mm_loadu_si128(slot)));
        _mm_storeu_si128(slot, pixels);
    }
    if constexpr (kCompare) differs = _mm_movemask_epi8(_mm_cmpeq_epi8(changed, _mm_setzero_si128())) != 0xFFFF;
#endif
    for (; x < x1; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, from + size_t(x) * 4, 4);
        pixel |= kOpaque;
        if constexpr (kCompare) differs |= pixel ^ to[x];
        to[x] = pixel;
    }
    return differs != 0;
}

template <bool kCompare>
bool CopyRow(const SourceImage& image, LONG y, LONG x0, LONG x1, const PixelBlock& target) {
    const uint8_t* from = SourceRow(image, y);
    auto* to = reinterpret_cast<uint32_t*>(target.data + size_t(y) * target.rowPitch);
    if (!image.columnsFlipped && image.order == ByteOrder::BGRX) return CopyBgrxRow<kCompare>(from, to, x0, x1);
    uint32_t differs = 0;
    for (LONG x = x0; x < x1; ++x) {
        const LONG column = image.columnsFlipped ? static_cast<LONG>(image.width) - 1 - x : x;
        const uint32_t pixel = OpaquePixel(from + size_t(column) * 4, image.order);
        if constexpr (kCompare) differs |= pixel ^ to[x];
        to[x] = pixel;
    }
    return differs != 0;
}

}  // namespace

uint32_t OpaquePixel(const uint8_t* pixel, ByteOrder order) {
    const ByteIndices at = Indices(order);
    return uint32_t{pixel[at.blue]} | uint32_t{pixel[at.green]} << 8 | uint32_t{pixel[at.red]} << 16 | kOpaque;
}

const uint8_t* SourceRow(const SourceImage& image, LONG targetRow) {
    const LONG row = image.rowsFlipped ? static_cast<LONG>(image.height) - 1 - targetRow : targetRow;
    return image.data + size_t(row) * image.rowPitch;
}

bool CopyRowOpaque(const SourceImage& image, LONG y, LONG x0, LONG x1, const PixelBlock& target) {
    return CopyRow<true>(image, y, x0, x1, target);
}

void CopyOpaque(const SourceImage& image, const RECT& rect, const PixelBlock& target) {
    for (LONG y = rect.top; y < rect.bottom; ++y) CopyRow<false>(image, y, rect.left, rect.right, target);
}

}  // namespace platform::toolkit
