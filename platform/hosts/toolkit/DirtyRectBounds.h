// Keeps a list of dirty rectangles few and its pixels within the output.
#pragma once

#include <vector>

#include <windows.h>

namespace platform::toolkit {

// Too many pieces, or pieces that overlap to more pixels than the output
// has, become their bounding box: one big read beats hundreds of small ones.
void BoundDirtyRects(std::vector<RECT>& rects, LONG outputWidth, LONG outputHeight);

}  // namespace platform::toolkit
