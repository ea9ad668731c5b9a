// Number conventions shared by the reference path and the fast paths, so that
// both place vertices, cover pixels and convert colours identically.
#pragma once

#include <cmath>
#include <cstdint>

#include "raster/RasterTypes.h"

namespace platform::raster {

// Screen positions are snapped to 1/256 pixel (16.8 fixed point), as
// Direct3D 11 hardware does before rasterization.
inline constexpr int kSubpixelBits = 8;
inline constexpr int64_t kSubpixelOne = int64_t{1} << kSubpixelBits;
inline constexpr int64_t kSubpixelHalf = kSubpixelOne / 2;

// Clip-space x and y are clipped to this many pixels beyond the viewport's
// centre on each side; it keeps every snapped coordinate within 2^25, so edge
// products stay well inside 64 bits, and it is far larger than any target, so
// the scissor to the viewport (not the clipper) cuts what lies off screen.
inline constexpr double kGuardBandPixels = 32768.0;

// Floor division for a positive divisor.
inline int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

inline int64_t SnapToSubpixel(double screen) {
    return static_cast<int64_t>(std::nearbyint(screen * static_cast<double>(kSubpixelOne)));
}

// x_px = (x_ndc + 1) / 2 * Width + TopLeftX, y_px = (1 - y_ndc) / 2 * Height + TopLeftY.
inline double ViewportX(double xNdc, const Viewport& vp) {
    return (xNdc + 1.0) * 0.5 * static_cast<double>(vp.width) + static_cast<double>(vp.topLeftX);
}
inline double ViewportY(double yNdc, const Viewport& vp) {
    return (1.0 - yNdc) * 0.5 * static_cast<double>(vp.height) + static_cast<double>(vp.topLeftY);
}

// The guard band in normalised device units along an axis of the viewport:
// kGuardBandPixels on each side of its centre, never narrower than itself.
inline float GuardExtent(float viewportSize) {
    const double extent = kGuardBandPixels / (0.5 * static_cast<double>(viewportSize));
    return static_cast<float>(extent > 1.0 ? extent : 1.0);
}

// Snapped screen position of a clip-space position with w > 0.
inline int64_t SnappedScreenX(const Float4& clip, const Viewport& vp) {
    return SnapToSubpixel(ViewportX(clip[0] * (1.0 / static_cast<double>(clip[3])), vp));
}
inline int64_t SnappedScreenY(const Float4& clip, const Viewport& vp) {
    return SnapToSubpixel(ViewportY(clip[1] * (1.0 / static_cast<double>(clip[3])), vp));
}

// Half-open pixel rectangle [x0, x1) x [y0, y1).
struct PixelRect {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;

    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// The pixels whose centres lie in the viewport (left and top edges included,
// right and bottom excluded, as the top-left rule treats the clipped
// polygon's edges there), cut to the render target.
inline PixelRect ScissorRect(const Viewport& vp, const RenderTarget& target) {
    auto firstCentreAtOrAfter = [](double edge) {
        return static_cast<int64_t>(std::ceil(edge - 0.5));
    };
    auto clampTo = [](int64_t v, int64_t hi) {
        return static_cast<int32_t>(v < 0 ? 0 : (v > hi ? hi : v));
    };
    const double left = vp.topLeftX;
    const double top = vp.topLeftY;
    const double right = left + static_cast<double>(vp.width);
    const double bottom = top + static_cast<double>(vp.height);
    PixelRect r;
    r.x0 = clampTo(firstCentreAtOrAfter(left), target.width);
    r.y0 = clampTo(firstCentreAtOrAfter(top), target.height);
    r.x1 = clampTo(firstCentreAtOrAfter(right), target.width);
    r.y1 = clampTo(firstCentreAtOrAfter(bottom), target.height);
    return r;
}

// Float to 8-bit UNORM: NaN becomes 0, values are clamped to [0, 1], then
// rounded to the nearest of the 256 steps.
inline uint8_t FloatToUnorm8(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 1.0f) {
        return 255;
    }
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

inline float Unorm8ToFloat(uint8_t value) { return static_cast<float>(value) / 255.0f; }

// Byte offsets of red, green, blue and alpha within a pixel.
struct ChannelOffsets {
    uint8_t r, g, b, a;
};
inline ChannelOffsets ChannelOffsetsOf(PixelLayout layout) {
    return layout == PixelLayout::R8G8B8A8 ? ChannelOffsets{0, 1, 2, 3} : ChannelOffsets{2, 1, 0, 3};
}

}  // namespace platform::raster
