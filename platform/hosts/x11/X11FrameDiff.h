// What changed between a freshly read image and the frame target, for a
// server without DAMAGE, whose screen is read whole at every refresh: the
// changed pixels are copied into the target and reported as rectangles
// (bands of rows, each as wide as its changes), so that a still desktop
// costs the read and one comparison, and nothing downstream.
#pragma once

#include <vector>

#include "seam/Host.h"

namespace platform::x11 {

// `fresh` and `target` have the same size. Appends the rectangles to `dirty`.
void TakeChanges(const PixelBlock& fresh, const PixelBlock& target, std::vector<RECT>& dirty);

}  // namespace platform::x11
