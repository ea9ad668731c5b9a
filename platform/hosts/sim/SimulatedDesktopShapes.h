// Pointer shapes of the three kinds the duplication reports, for scripts,
// tests and the demo desktop.
#pragma once

#include <cstdint>

#include "seam/Host.h"

namespace platform::sim {

// Monochrome: an AND mask of `height` rows followed by an XOR mask of as
// many, one bit per pixel, most significant bit first. Info.Height is twice
// `height`. The arrow has a black outline, a white body, a small inverting
// patch and transparent surroundings.
HostPointerShape MakeMonochromeArrow(uint32_t width, uint32_t height, POINT hotSpot = {0, 0});

// Colour: 32-bit BGRA with varying alpha, blended over the desktop.
HostPointerShape MakeColorShape(uint32_t width, uint32_t height, uint32_t seed, POINT hotSpot = {0, 0});

// Masked colour: 32-bit BGRA whose alpha is a mask: 0 replaces the desktop
// pixel by the colour, 0xFF XORs the colour into it.
HostPointerShape MakeMaskedColorShape(uint32_t width, uint32_t height, uint32_t seed, POINT hotSpot = {0, 0});

}  // namespace platform::sim
