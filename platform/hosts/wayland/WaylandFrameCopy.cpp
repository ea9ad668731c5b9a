#include "WaylandFrameCopy.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "WaylandProtocols.h"

namespace platform::wayland {

namespace {

// Tiles of the comparison: wide enough for a fast inner loop, small enough
// that a change is not taken for much more than it is.
constexpr LONG kTileWidth = 64;
constexpr LONG kTileHeight = 16;

bool RedFirst(uint32_t format) { return format == WL_SHM_FORMAT_ABGR8888 || format == WL_SHM_FORMAT_XBGR8888; }

const uint8_t* SourceRow(const ShmFrameImage& image, LONG frameRow) {
    const LONG row = image.rowsFlipped ? static_cast<LONG>(image.height) - 1 - frameRow : frameRow;
    return image.data + size_t(row) * image.rowPitch;
}

// Pixels [x0, x1) of a row already in B8G8R8A8 order: made opaque, stored,
// and compared with what was there.
bool CopyChangedOpaque(const uint8_t* from, uint32_t* to, LONG x0, LONG x1) {
    uint32_t differs = 0;
    LONG x = x0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    __m128i changed = _mm_setzero_si128();
    for (; x + 4 <= x1; x += 4) {
        const __m128i pixels = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size_t(x) * 4)), opaque);
        auto* slot = reinterpret_cast<__m128i*>(to + x);
        changed = _mm_or_si128(changed, _mm_xor_si128(pixels, _mm_loadu_si128(slot)));
        _mm_storeu_si128(slot, pixels);
    }
    differs = _mm_movemask_epi8(_mm_cmpeq_epi8(changed, _mm_setzero_si128())) != 0xFFFF;
#endif
    for (; x < x1; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, from + size_t(x) * 4, 4);
        pixel |= 0xFF000000u;
        differs |= pixel ^ to[x];
        to[x] = pixel;
    }
    return differs != 0;
}

// Pixels [x0, x1) of frame row y as the frame holds them; true when any differed.
bool CopyChangedRow(const ShmFrameImage& image, LONG y, LONG x0, LONG x1, const PixelBlock& target) {
    const uint8_t* from = SourceRow(image, y);
    auto* to = reinterpret_cast<uint32_t*>(target.data + size_t(y) * target.rowPitch);
    if (!image.columnsFlipped && !RedFirst(image.format)) return CopyChangedOpaque(from, to, x0, x1);
    const bool swapRedBlue = RedFirst(image.format);
    uint32_t differs = 0;
    for (LONG x = x0; x < x1; ++x) {
        const LONG column = image.columnsFlipped ? static_cast<LONG>(image.width) - 1 - x : x;
        const uint8_t* p = from + size_t(column) * 4;
        const uint32_t pixel = 0xFF000000u | uint32_t{p[swapRedBlue ? 0 : 2]} << 16 | uint32_t{p[1]} << 8 |
                               uint32_t{p[swapRedBlue ? 2 : 0]};
        differs |= pixel ^ to[x];
        to[x] = pixel;
    }
    return differs != 0;
}

}  // namespace

bool ShmFormatReadable(uint32_t format) {
    return format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888 || RedFirst(format);
}

RECT BufferRectToFrame(const ShmFrameImage& image, RECT rect) {
    const LONG width = static_cast<LONG>(image.width);
    const LONG height = static_cast<LONG>(image.height);
    rect = RECT{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, width),
                std::min<LONG>(rect.bottom, height)};
    if (rect.right <= rect.left || rect.bottom <= rect.top) return RECT{};
    if (image.rowsFlipped) rect = RECT{rect.left, height - rect.bottom, rect.right, height - rect.top};
    if (image.columnsFlipped) rect = RECT{width - rect.right, rect.top, width - rect.left, rect.bottom};
    return rect;
}

void CopyChangedToFrame(const ShmFrameImage& image, const RECT& rect, const PixelBlock& target,
                        std::vector<RECT>& changed, ChangedTileScratch& scratch) {
    // Rectangles that reach down to the strip being compared, by index:
    // a span of the same columns below one of them grows it.
    std::vector<size_t>& above = scratch.above;
    std::vector<size_t>& reaching = scratch.reaching;
    above.clear();
    for (LONG top = rect.top; top < rect.bottom; top += kTileHeight) {
        const LONG bottom = std::min(top + kTileHeight, rect.bottom);
        reaching.clear();
        LONG spanLeft = -1;
        const auto closeSpan = [&](LONG right) {
            for (size_t index : above) {
                RECT& over = changed[index];
                if (over.left == spanLeft && over.right == right) {
                    over.bottom = bottom;
                    reaching.push_back(index);
                    spanLeft = -1;
                    return;
                }
            }
            reaching.push_back(changed.size());
            changed.push_back(RECT{spanLeft, top, right, bottom});
            spanLeft = -1;
        };
        for (LONG left = rect.left; left < rect.right; left += kTileWidth) {
            const LONG right = std::min(left + kTileWidth, rect.right);
            bool differs = false;
            for (LONG y = top; y < bottom; ++y) differs |= CopyChangedRow(image, y, left, right, target);
            if (differs && spanLeft < 0) spanLeft = left;
            if (!differs && spanLeft >= 0) closeSpan(left);
        }
        if (spanLeft >= 0) closeSpan(rect.right);
        std::swap(above, reaching);
    }
}

void CopyToFrame(const ShmFrameImage& image, const RECT& rect, const PixelBlock& target) {
    const bool swapRedBlue = RedFirst(image.format);
    const auto columns = static_cast<size_t>(rect.right - rect.left);
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        const LONG sourceRow = image.rowsFlipped ? static_cast<LONG>(image.height) - 1 - y : y;
        const uint8_t* from = image.data + size_t(sourceRow) * image.rowPitch;
        uint8_t* to = target.data + size_t(y) * target.rowPitch + size_t(rect.left) * 4;
        if (!image.columnsFlipped && !swapRedBlue) {
            std::memcpy(to, from + size_t(rect.left) * 4, columns * 4);
            for (size_t x = 0; x < columns; ++x) to[x * 4 + 3] = 0xFF;
            continue;
        }
        for (size_t x = 0; x < columns; ++x) {
            const LONG frameColumn = rect.left + static_cast<LONG>(x);
            const LONG sourceColumn = image.columnsFlipped ? static_cast<LONG>(image.width) - 1 - frameColumn : frameColumn;
            const uint8_t* pixel = from + size_t(sourceColumn) * 4;
            to[x * 4 + 0] = swapRedBlue ? pixel[2] : pixel[0];
            to[x * 4 + 1] = pixel[1];
            to[x * 4 + 2] = swapRedBlue ? pixel[0] : pixel[2];
            to[x * 4 + 3] = 0xFF;
        }
    }
}

}  // namespace platform::wayland
