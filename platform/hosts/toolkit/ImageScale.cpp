#include "ImageScale.h"

#include <cstring>

#include "OpaqueBgra.h"

namespace platform::toolkit {

void ScaleImage(const SourceImage& source, const PixelBlock& target, std::vector<uint32_t>& columns) {
    if (source.width == 0 || source.height == 0) {
        for (uint32_t y = 0; y < target.height; ++y) std::memset(target.data + size_t{y} * target.rowPitch, 0, size_t{target.width} * 4);
        return;
    }
    if (source.width == target.width && source.height == target.height) {
        CopyOpaque(source, RECT{0, 0, LONG(target.width), LONG(target.height)}, target);
        return;
    }
    // Sample at pixel centres so that both edges are reached symmetrically.
    columns.resize(target.width);
    for (uint32_t x = 0; x < target.width; ++x) {
        const auto column = static_cast<uint32_t>((uint64_t{x} * 2 + 1) * source.width / (uint64_t{target.width} * 2));
        columns[x] = source.columnsFlipped ? source.width - 1 - column : column;
    }
    for (uint32_t y = 0; y < target.height; ++y) {
        const auto sourceY = static_cast<LONG>((uint64_t{y} * 2 + 1) * source.height / (uint64_t{target.height} * 2));
        const uint8_t* from = SourceRow(source, sourceY);
        uint8_t* to = target.data + size_t{y} * target.rowPitch;
        for (uint32_t x = 0; x < target.width; ++x) {
            const uint32_t pixel = OpaquePixel(from + size_t{columns[x]} * 4, source.order);
            std::memcpy(to + size_t{x} * 4, &pixel, 4);
        }
    }
}

}  // namespace platform::toolkit
