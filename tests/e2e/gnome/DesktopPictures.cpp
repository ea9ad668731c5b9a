#include "DesktopPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace gnome_test {

namespace {

// Bilinear sample of `p` at (u, v), texel centres at whole numbers, clamped.
double Sample(const Picture& p, double u, double v, int channel) {
    u = std::clamp(u, 0.0, double(p.width - 1));
    v = std::clamp(v, 0.0, double(p.height - 1));
    const auto x0 = uint32_t(u);
    const auto y0 = uint32_t(v);
    const uint32_t x1 = std::min(x0 + 1, p.width - 1);
    const uint32_t y1 = std::min(y0 + 1, p.height - 1);
    const double fx = u - x0;
    const double fy = v - y0;
    const double top = p.At(x0, y0)[channel] * (1 - fx) + p.At(x1, y0)[channel] * fx;
    const double bottom = p.At(x0, y1)[channel] * (1 - fx) + p.At(x1, y1)[channel] * fx;
    return top * (1 - fy) + bottom * fy;
}

bool Inside(const Box& box, int32_t x, int32_t y) {
    return !box.Empty() && x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

}  // namespace

Box Changed(const Picture& a, const Picture& b, int tolerance, Box within) {
    if (within.Empty()) within = {0, 0, int32_t(a.width), int32_t(a.height)};
    Box found{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    if (a.width != b.width || a.height != b.height) return {};
    for (int32_t y = std::max(0, within.top); y < std::min<int32_t>(within.bottom, a.height); ++y) {
        for (int32_t x = std::max(0, within.left); x < std::min<int32_t>(within.right, a.width); ++x) {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b.At(x, y);
            if (std::abs(p[0] - q[0]) > tolerance || std::abs(p[1] - q[1]) > tolerance ||
                std::abs(p[2] - q[2]) > tolerance) {
                found = {std::min(found.left, x), std::min(found.top, y), std::max(found.right, x + 1),
                         std::max(found.bottom, y + 1)};
            }
        }
    }
    return found.left == INT32_MAX ? Box{} : found;
}

bool FindDialog(const Picture& picture, Box& dialog) {
    // Columns and rows with many near-white pixels: a few white pixels of
    // the pointer do not count.
    std::vector<uint32_t> columns(picture.width, 0);
    std::vector<uint32_t> rows(picture.height, 0);
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.At(x, y);
            if (std::min({p[0], p[1], p[2]}) >= 235) {
                ++columns[x];
                ++rows[y];
            }
        }
    }
    dialog = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (uint32_t x = 0; x < picture.width; ++x) {
        if (columns[x] < 60) continue;
        dialog.left = std::min(dialog.left, int32_t(x));
        dialog.right = std::max(dialog.right, int32_t(x + 1));
    }
    for (uint32_t y = 0; y < picture.height; ++y) {
        if (rows[y] < 60) continue;
        dialog.top = std::min(dialog.top, int32_t(y));
        dialog.bottom = std::max(dialog.bottom, int32_t(y + 1));
    }
    return dialog.left != INT32_MAX && dialog.top != INT32_MAX && dialog.Width() >= 200 && dialog.Height() >= 100;
}

double MirrorPsnr(const Picture& shown, Box view, const Picture& desktop, Box skip) {
    const double sx = double(desktop.width) / view.Width();
    const double sy = double(desktop.height) / view.Height();
    double squares = 0;
    uint64_t count = 0;
    for (int32_t y = view.top; y < view.bottom; ++y) {
        for (int32_t x = view.left; x < view.right; ++x) {
            if (Inside(skip, x, y)) continue;
            const double u = (x - view.left + 0.5) * sx - 0.5;
            const double v = (y - view.top + 0.5) * sy - 0.5;
            for (int c = 0; c < 3; ++c) {
                const double d = shown.At(x, y)[c] - Sample(desktop, u, v, c);
                squares += d * d;
            }
            ++count;
        }
    }
    if (count == 0) return 0;
    const double mse = squares / (count * 3.0);
    return mse < 1e-9 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

Picture Crop(const Picture& picture, Box area) {
    Picture part;
    part.width = uint32_t(area.Width());
    part.height = uint32_t(area.Height());
    part.rgb.resize(size_t{part.width} * part.height * 3);
    for (uint32_t y = 0; y < part.height; ++y) {
        std::copy_n(picture.At(uint32_t(area.left), uint32_t(area.top) + y), size_t{part.width} * 3,
                    &part.rgb[size_t(y) * part.width * 3]);
    }
    return part;
}

void Save(const Picture& picture, const char* path) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return;
    std::fprintf(file, "P6 %u %u 255\n", picture.width, picture.height);
    std::fwrite(picture.rgb.data(), 1, picture.rgb.size(), file);
    std::fclose(file);
}

}  // namespace gnome_test
