#include "DirtyRectBounds.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform::toolkit {

namespace {

constexpr size_t kMaxDirtyRects = 128;

}  // namespace

void BoundDirtyRects(std::vector<RECT>& rects, LONG outputWidth, LONG outputHeight) {
    RECT bounds{std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::min(),
                std::numeric_limits<LONG>::min()};
    uint64_t area = 0;
    for (const RECT& r : rects) {
        area += uint64_t(r.right - r.left) * uint64_t(r.bottom - r.top);
        bounds = RECT{std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                      std::max(bounds.bottom, r.bottom)};
    }
    if (rects.size() > kMaxDirtyRects || area > uint64_t(outputWidth) * uint64_t(outputHeight)) {
        rects.clear();
        rects.push_back(bounds);
    }
}

}  // namespace platform::toolkit
