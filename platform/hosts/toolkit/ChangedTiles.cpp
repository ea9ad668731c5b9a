#include "ChangedTiles.h"

#include <algorithm>

#include "OpaqueBgra.h"

namespace platform::toolkit {

namespace {

// Tiles of the comparison: wide enough for a fast inner loop, small enough
// that a change is not taken for much more than it is.
constexpr LONG kTileWidth = 64;
constexpr LONG kTileHeight = 16;

}  // namespace

void CopyChangedTiles(const SourceImage& image, const RECT& rect, const PixelBlock& target, std::vector<RECT>& changed,
                      ChangedTileScratch& scratch) {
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
            for (LONG y = top; y < bottom; ++y) differs |= CopyRowOpaque(image, y, left, right, target);
            if (differs && spanLeft < 0) spanLeft = left;
            if (!differs && spanLeft >= 0) closeSpan(left);
        }
        if (spanLeft >= 0) closeSpan(rect.right);
        std::swap(above, reaching);
    }
}

}  // namespace platform::toolkit
