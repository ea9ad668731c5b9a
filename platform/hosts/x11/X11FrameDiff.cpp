#include "X11FrameDiff.h"

#include <algorithm>
#include <cstring>

namespace platform::x11 {

namespace {

const uint32_t* FreshRow(const PixelBlock& image, uint32_t y) {
    return reinterpret_cast<const uint32_t*>(image.data + size_t{y} * image.rowPitch);
}

}  // namespace

void TakeChanges(const PixelBlock& fresh, const PixelBlock& target, std::vector<RECT>& dirty) {
    const uint32_t width = target.width;
    bool inBand = false;
    for (uint32_t y = 0; y < target.height; ++y) {
        const uint32_t* from = FreshRow(fresh, y);
        auto* to = reinterpret_cast<uint32_t*>(target.data + size_t{y} * target.rowPitch);
        if (std::memcmp(from, to, size_t{width} * 4) == 0) {
            inBand = false;
            continue;
        }
        uint32_t first = 0;
        while (from[first] == to[first]) ++first;
        uint32_t last = width;
        while (from[last - 1] == to[last - 1]) --last;
        std::memcpy(to + first, from + first, size_t{last - first} * 4);
        if (inBand) {
            RECT& band = dirty.back();
            band.left = std::min<LONG>(band.left, first);
            band.right = std::max<LONG>(band.right, last);
            band.bottom = LONG(y) + 1;
        } else {
            dirty.push_back(RECT{LONG(first), LONG(y), LONG(last), LONG(y) + 1});
            inBand = true;
        }
    }
}

}  // namespace platform::x11
