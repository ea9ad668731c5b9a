#include "WaylandFrameCopy.h"

#include "WaylandProtocols.h"

namespace platform::wayland {

namespace {

// wl_shm formats name a little-endian 32-bit value, so ARGB lies in memory
// as B, G, R, A.
bool RedFirst(uint32_t format) { return format == WL_SHM_FORMAT_ABGR8888 || format == WL_SHM_FORMAT_XBGR8888; }

}  // namespace

bool ShmFormatReadable(uint32_t format) {
    return format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888 || RedFirst(format);
}

toolkit::SourceImage ShmFrameImage(const ConstPixelBlock& buffer, uint32_t format, bool rowsFlipped, bool columnsFlipped) {
    return toolkit::SourceImage{buffer, RedFirst(format) ? toolkit::ByteOrder::RGBX : toolkit::ByteOrder::BGRX,
                                rowsFlipped, columnsFlipped};
}

}  // namespace platform::wayland
