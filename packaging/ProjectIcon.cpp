#include "ProjectIcon.h"

#include <algorithm>
#include <cmath>

namespace skyrift {

namespace {

// The drawing lies on a 32 x 32 grid (as in the SVG's view box).
struct Colour {
    double r = 0, g = 0, b = 0, a = 0;  // straight, 0..1
};

constexpr Colour Rgb(uint32_t rgb) {
    return Colour{(rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1};
}

Colour Over(const Colour& top, const Colour& under) {
    const double a = top.a + under.a * (1 - top.a);
    if (a <= 0) return {};
    const auto mix = [&](double t, double u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
    return Colour{mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

struct Box {
    double left, top, right, bottom, radius;
    bool Holds(double x, double y) const {
        if (x < left || x >= right || y < top || y >= bottom) return false;
        const double cx = std::clamp(x, left + radius, right - radius);
        const double cy = std::clamp(y, top + radius, bottom - radius);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    }
};

constexpr Box kBase{2, 2, 30, 30, 6};
constexpr Box kFrame{7.5, 8.5, 26.5, 25.5, 1.5};
constexpr Box kInterior{9, 10, 25, 24, 0};
constexpr Colour kSkyTop = Rgb(0x0F2A5C);
constexpr Colour kSkyBottom = Rgb(0x2F7FD8);
constexpr Colour kFrameColour = Rgb(0xFFFFFF);
constexpr Colour kInteriorColour = Rgb(0xCFE6FF);
constexpr Colour kPointerColour = Rgb(0x0B1530);
constexpr double kPointer[][2] = {{20, 17},     {20, 28},     {22.8, 25.4}, {24.8, 29.6},
                                  {26.6, 28.8}, {24.6, 24.6}, {28.4, 24.4}};
// Levels below the top one; the deepest shows an empty window.
constexpr int kNestedLevels = 6;

bool InPointer(double x, double y) {
    bool inside = false;
    constexpr size_t count = std::size(kPointer);
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
        const double xi = kPointer[i][0], yi = kPointer[i][1], xj = kPointer[j][0], yj = kPointer[j][1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

Colour Sample(double x, double y, int level) {
    Colour colour;
    if (kBase.Holds(x, y)) {
        const double t = (y - kBase.top) / (kBase.bottom - kBase.top);
        colour = Colour{kSkyTop.r + (kSkyBottom.r - kSkyTop.r) * t, kSkyTop.g + (kSkyBottom.g - kSkyTop.g) * t,
                        kSkyTop.b + (kSkyBottom.b - kSkyTop.b) * t, 1};
    }
    if (kFrame.Holds(x, y)) colour = kFrameColour;
    if (kInterior.Holds(x, y)) {
        colour = kInteriorColour;
        if (level < kNestedLevels) {
            // The window shows the whole drawing stretched over its inside.
            const double scaleX = (kBase.right - kBase.left) / (kInterior.right - kInterior.left);
            const double scaleY = (kBase.bottom - kBase.top) / (kInterior.bottom - kInterior.top);
            const double u = kBase.left + (x - kInterior.left) * scaleX;
            const double v = kBase.top + (y - kInterior.top) * scaleY;
            colour = Over(Sample(u, v, level + 1), colour);
        }
    }
    if (InPointer(x, y)) colour = kPointerColour;
    return colour;
}

uint32_t Byte(double value) { return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

}  // namespace

std::vector<uint32_t> DrawProjectIcon(uint32_t size) {
    std::vector<uint32_t> pixels(size_t{size} * size);
    constexpr int kSamples = 4;  // per axis, for smooth edges
    const double unit = 32.0 / size;
    for (uint32_t py = 0; py < size; ++py) {
        for (uint32_t px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = (px + (sx + 0.5) / kSamples) * unit;
                    const double y = (py + (sy + 0.5) / kSamples) * unit;
                    const Colour c = Sample(x, y, 0);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            uint32_t word = 0;
            if (a > 0) {
                word = Byte(a / (kSamples * kSamples)) << 24 | Byte(r / a) << 16 | Byte(g / a) << 8 | Byte(b / a);
            }
            pixels[size_t{py} * size + px] = word;
        }
    }
    return pixels;
}

}  // namespace skyrift
