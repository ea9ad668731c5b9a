#include "SimulatedDesktopShapes.h"

#include "SimulatedDesktopPattern.h"

namespace platform::sim {
namespace {

HostPointerShape ColorShapeOfType(UINT type, uint32_t width, uint32_t height, uint32_t seed, POINT hotSpot,
                                  uint32_t (*alphaOf)(uint32_t x, uint32_t y)) {
    HostPointerShape shape;
    shape.info.Type = type;
    shape.info.Width = width;
    shape.info.Height = height;
    shape.info.Pitch = width * 4;
    shape.info.HotSpot = hotSpot;
    shape.bytes.resize(size_t(shape.info.Pitch) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t pixel = (PatternPixel(seed, int32_t(x), int32_t(y)) & 0x00FFFFFFu) | alphaOf(x, y);
            uint8_t* out = &shape.bytes[size_t(y) * shape.info.Pitch + x * 4];
            for (int b = 0; b < 4; ++b) out[b] = uint8_t(pixel >> (8 * b));
        }
    }
    return shape;
}

}  // namespace

HostPointerShape MakeMonochromeArrow(uint32_t width, uint32_t height, POINT hotSpot) {
    HostPointerShape shape;
    shape.info.Type = DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MONOCHROME;
    shape.info.Width = width;
    shape.info.Height = height * 2;
    shape.info.Pitch = (width + 7) / 8;
    shape.info.HotSpot = hotSpot;
    shape.bytes.assign(size_t(shape.info.Pitch) * height * 2, 0);
    uint8_t* andMask = shape.bytes.data();
    uint8_t* xorMask = andMask + size_t(shape.info.Pitch) * height;
    auto set = [&](uint8_t* mask, uint32_t x, uint32_t y, bool on) {
        uint8_t& byte = mask[size_t(y) * shape.info.Pitch + x / 8];
        const uint8_t bit = uint8_t(0x80u >> (x % 8));
        byte = on ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
    };
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // A right triangle with its corner at the hot spot.
            const bool inside = x <= y && y < height - height / 4;
            const bool outline = inside && (x == 0 || x == y || y == height - height / 4 - 1);
            const bool inverting = !inside && x >= width - 3 && y >= height - 3;
            set(andMask, x, y, !inside);                       // 1: keep the screen
            set(xorMask, x, y, (inside && !outline) || inverting);  // white body, inverted patch
        }
    }
    return shape;
}

HostPointerShape MakeColorShape(uint32_t width, uint32_t height, uint32_t seed, POINT hotSpot) {
    return ColorShapeOfType(DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR, width, height, seed, hotSpot,
                            [](uint32_t x, uint32_t y) -> uint32_t { return ((x * 37 + y * 91) & 0xFFu) << 24; });
}

HostPointerShape MakeMaskedColorShape(uint32_t width, uint32_t height, uint32_t seed, POINT hotSpot) {
    return ColorShapeOfType(DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MASKED_COLOR, width, height, seed, hotSpot,
                            [](uint32_t x, uint32_t y) -> uint32_t { return ((x + y) % 3 == 0) ? 0xFF000000u : 0u; });
}

}  // namespace platform::sim
