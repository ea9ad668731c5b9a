#include "X11CursorShape.h"

namespace platform::x11 {

namespace {

uint8_t Unpremultiply(uint32_t channel, uint32_t alpha) {
    if (alpha == 0) return 0;
    const uint32_t straight = (channel * 255 + alpha / 2) / alpha;
    return static_cast<uint8_t>(straight > 255 ? 255 : straight);
}

}  // namespace

void ConvertCursorImage(const uint32_t* argb, uint32_t width, uint32_t height, int32_t hotX, int32_t hotY,
                        HostPointerShape& shape) {
    shape.info.Type = DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR;
    shape.info.Width = width;
    shape.info.Height = height;
    shape.info.Pitch = width * 4;
    shape.info.HotSpot = POINT{hotX, hotY};
    shape.bytes.resize(size_t{width} * height * 4);
    uint8_t* out = shape.bytes.data();
    for (size_t i = 0; i < size_t{width} * height; ++i) {
        const uint32_t pixel = argb[i];
        const uint32_t alpha = pixel >> 24;
        out[i * 4 + 0] = Unpremultiply(pixel & 0xFF, alpha);
        out[i * 4 + 1] = Unpremultiply((pixel >> 8) & 0xFF, alpha);
        out[i * 4 + 2] = Unpremultiply((pixel >> 16) & 0xFF, alpha);
        out[i * 4 + 3] = static_cast<uint8_t>(alpha);
    }
}

}  // namespace platform::x11
