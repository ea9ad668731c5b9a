#include "ImageScale.h"

#include <cstring>

namespace platform::toolkit {

void ScaleImage(const uint8_t* source, uint32_t sourcePitch, uint32_t sourceWidth, uint32_t sourceHeight,
                uint8_t* target, uint32_t targetPitch, uint32_t targetWidth, uint32_t targetHeight,
                std::vector<uint32_t>& columns) {
    if (sourceWidth == 0 || sourceHeight == 0) {
        for (uint32_t y = 0; y < targetHeight; ++y) std::memset(target + size_t{y} * targetPitch, 0, size_t{targetWidth} * 4);
        return;
    }
    if (sourceWidth == targetWidth && sourceHeight == targetHeight) {
        for (uint32_t y = 0; y < targetHeight; ++y) {
            std::memcpy(target + size_t{y} * targetPitch, source + size_t{y} * sourcePitch, size_t{targetWidth} * 4);
        }
        return;
    }
    // Sample at pixel centres so that both edges are reached symmetrically.
    columns.resize(targetWidth);
    for (uint32_t x = 0; x < targetWidth; ++x) {
        columns[x] = static_cast<uint32_t>((uint64_t{x} * 2 + 1) * sourceWidth / (uint64_t{targetWidth} * 2));
    }
    for (uint32_t y = 0; y < targetHeight; ++y) {
        const uint32_t sourceRow = static_cast<uint32_t>((uint64_t{y} * 2 + 1) * sourceHeight / (uint64_t{targetHeight} * 2));
        const uint8_t* from = source + size_t{sourceRow} * sourcePitch;
        uint8_t* to = target + size_t{y} * targetPitch;
        for (uint32_t x = 0; x < targetWidth; ++x) std::memcpy(to + size_t{x} * 4, from + size_t{columns[x]} * 4, 4);
    }
}

}  // namespace platform::toolkit
