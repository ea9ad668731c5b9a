// Turns an XFIXES cursor image (32-bit ARGB words, premultiplied alpha) into
// a colour pointer shape: B8G8R8A8 rows with straight alpha.
#pragma once

#include <cstdint>

#include "seam/Host.h"

namespace platform::x11 {

// Reuses the storage of `shape.bytes`.
void ConvertCursorImage(const uint32_t* argb, uint32_t width, uint32_t height, int32_t hotX, int32_t hotY,
                        HostPointerShape& shape);

}  // namespace platform::x11
