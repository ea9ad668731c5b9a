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

// Pixels [x0, x1) of a row already in B8G8R8A8 order, made opaque and stored.
void CopyBgrxRow(const uint8_t* from, uint32_t* to, LONG x0, LONG x1) {
    LONG x = x0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    for (; x + 4 <= x1; x += 4) {
        const __m128i pixels = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size_t(x) * 4)), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), pixels);
    }
#endif
    for (; x < x1; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, from + size_t(x) * 4, 4);
        to[x] = pixel | kOpaque;
    }
}

// Whether those pixels, made opaque, differ from what `to` holds. Most of
// what is compared has not changed: reading alone, and stopping at the
// first difference, leaves the unchanged memory clean.
bool BgrxRowDiffers(const uint8_t* from, const uint32_t* to, LONG x0, LONG x1) {
    LONG x = x0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    const auto same = [&](LONG at) {
        const __m128i pixels = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size_t(at) * 4)), opaque);
        return _mm_cmpeq_epi32(pixels, _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + at)));
    };
    for (; x + 8 <= x1; x += 8) {
        if (_mm_movemask_epi8(_mm_and_si128(same(x), same(x + 4))) != 0xFFFF) return true;
    }
    for (; x + 4 <= x1; x += 4) {
        if (_mm_movemask_epi8(same(x)) != 0xFFFF) return true;
    }
#endif
    for (; x < x1; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, from + size_t(x) * 4, 4);
        if ((pixel | kOpaque) != to[x]) return true;
    }
    return false;
}

template <bool kCompare>
bool CopyRow(const SourceImage& image, LONG y, LONG x0, LONG x1, const PixelBlock& target) {
    const uint8_t* from = SourceRow(image, y);
    auto* to = reinterpret_cast<uint32_t*>(target.data + size_t(y) * target.rowPitch);
    if (!image.columnsFlipped && image.order == ByteOrder::BGRX) {
        if (kCompare && !BgrxRowDiffers(from, to, x0, x1)) return false;
        CopyBgrxRow(from, to, x0, x1);
        return true;
    }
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
