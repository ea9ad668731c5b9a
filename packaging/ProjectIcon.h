// The programs' icon: the viewer showing the desktop with itself on it, a
// window inside the picture that holds the picture again, with the pointer
// drawn on top at every level. velmar-skyrift.svg is the same drawing.
#pragma once

#include <cstdint>
#include <vector>

namespace skyrift {

// size x size pixels, rows from the top, each 0xAARRGGBB with straight alpha.
std::vector<uint32_t> DrawProjectIcon(uint32_t size);

// The sizes the programs give their windows.
inline constexpr uint32_t kWindowIconSizes[] = {16, 32, 48, 64, 128};

}  // namespace skyrift
