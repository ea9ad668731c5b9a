#include "FrameCopy.h"

#include <cstring>

namespace platform::portal {

namespace {

// Where blue, green and red sit in a source pixel.
struct ByteIndices {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};

constexpr ByteIndices Indices(PixelOrder order) {
    switch (order) {
        case PixelOrder::BGRX: return {0, 1, 2};
        case PixelOrder::RGBX: return {2, 1, 0};
        case PixelOrder::XRGB: return {3, 2, 1};
        case PixelOrder::XBGR: return {1, 2, 3};
    }
    return {0, 1, 2};
}

inline uint32_t Convert(const uint8_t* pixel, ByteIndices at) {
    return uint32_t{pixel[at.blue]} | uint32_t{pixel[at.green]} << 8 | uint32_t{pixel[at.red]} << 16 | 0xFF000000u;
}

void CopyRow(const uint8_t* from, uint8_t* to, uint32_t count, PixelOrder order) {
    if (order == PixelOrder::BGRX) {
        std::memcpy(to, from, size_t{count} * 4);
        for (uint32_t i = 0; i < count; ++i) to[i * 4 + 3] = 0xFF;
        return;
    }
    const ByteIndices at = Indices(order);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t pixel = Convert(from + size_t{i} * 4, at);
        std::memcpy(to + size_t{i} * 4, &pixel, 4);
    }
}

}  // namespace

void CopyRect(const SourceImage& source, const PixelBlock& target, const RECT& rect) {
    const auto width = static_cast<uint32_t>(rect.right - rect.left);
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        const uint8_t* from = source.data + size_t(y) * source.rowPitch + size_t(rect.left) * 4;
        uint8_t* to = target.data + size_t(y) * target.rowPitch + size_t(rect.left) * 4;
        CopyRow(from, to, width, source.order);
    }
}

void ScaleWhole(const SourceImage& source, const PixelBlock& target, std::vector<uint32_t>& columns) {
    columns.resize(target.width);
    for (uint32_t x = 0; x < target.width; ++x) {
        columns[x] = static_cast<uint32_t>((uint64_t{x} * 2 + 1) * source.width / (uint64_t{target.width} * 2));
    }
    const ByteIndices at = Indices(source.order);
    for (uint32_t y = 0; y < target.height; ++y) {
        const auto sourceY = static_cast<uint32_t>((uint64_t{y} * 2 + 1) * source.height / (uint64_t{target.height} * 2));
        const uint8_t* from = source.data + size_t(sourceY) * source.rowPitch;
        uint8_t* to = target.data + size_t(y) * target.rowPitch;
        for (uint32_t x = 0; x < target.width; ++x) {
            const uint32_t pixel = Convert(from + size_t{columns[x]} * 4, at);
            std::memcpy(to + size_t{x} * 4, &pixel, 4);
        }
    }
}

}  // namespace platform::portal
