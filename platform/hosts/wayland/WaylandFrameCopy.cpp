#include "WaylandFrameCopy.h"

#include "WaylandProtocols.h"

#include <algorithm>

namespace platform::wayland {

namespace {

// wl_shm formats name a little-endian 32-bit value, so ARGB lies in memory
// as B, G, R, A.
bool RedFirst(uint32_t format) { return format == WL_SHM_FORMAT_ABGR8888 || format == WL_SHM_FORMAT_XBGR8888; }

}  // namespace

bool ShmFormatReadable(uint32_t format) {
    return format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888 || RedFirst(format);
}

bool ShmFormatIsBgrx(uint32_t format) { return format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888; }

void FlipRowsInPlace(const PixelBlock& image) {
    const size_t rowBytes = size_t{image.width} * 4;
    for (uint32_t top = 0, bottom = image.height; top + 1 < bottom; ++top, --bottom) {
        uint8_t* upper = image.data + size_t{top} * image.rowPitch;
        uint8_t* lower = image.data + size_t{bottom - 1} * image.rowPitch;
        std::swap_ranges(upper, upper + rowBytes, lower);
    }
}

toolkit::SourceImage ShmFrameImage(const ConstPixelBlock& buffer, uint32_t format, bool rowsFlipped, bool columnsFlipped) {
    return toolkit::SourceImage{buffer, RedFirst(format) ? toolkit::ByteOrder::RGBX : toolkit::ByteOrder::BGRX,
                                rowsFlipped, columnsFlipped};
}

}  // namespace platform::wayland
