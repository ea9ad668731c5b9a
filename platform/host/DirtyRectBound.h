// Keeps a frame's dirty rectangles few, for hosts that gather them from
// their desktop's own notion of damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <windows.h>

namespace platform {

// Past `maxRects`, or when they add up to more pixels than a `width` x
// `height` frame has (overlapping pieces), the rectangles become their
// bounding box: one big copy beats hundreds of small ones.
void BoundDirtyRects(std::vector<RECT>& rects, uint32_t width, uint32_t height, size_t maxRects);

}  // namespace platform
