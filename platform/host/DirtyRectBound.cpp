#include "DirtyRectBound.h"

#include <algorithm>
#include <limits>

namespace platform {

void BoundDirtyRects(std::vector<RECT>& rects, uint32_t width, uint32_t height, size_t maxRects) {
    if (rects.empty()) return;
    RECT bounds{std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::min(),
                std::numeric_limits<LONG>::min()};
    uint64_t area = 0;
    for (const RECT& r : rects) {
        area += uint64_t(r.right - r.left) * uint64_t(r.bottom - r.top);
        bounds = RECT{std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                      std::max(bounds.bottom, r.bottom)};
    }
    if (rects.size() > maxRects || area > uint64_t{width} * height) {
        rects.clear();
        rects.push_back(bounds);
    }
}

}  // namespace platform
