#include "WaylandFrameCopy.h"

#include <algorithm>
#include <cstring>

#include "WaylandProtocols.h"

namespace platform::wayland {

namespace {

bool RedFirst(uint32_t format) { return format == WL_SHM_FORMAT_ABGR8888 || format == WL_SHM_FORMAT_XBGR8888; }

}  // namespace

bool ShmFormatReadable(uint32_t format) {
    return format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888 || RedFirst(format);
}

RECT BufferRectToFrame(const ShmFrameImage& image, RECT rect) {
    const LONG width = static_cast<LONG>(image.width);
    const LONG height = static_cast<LONG>(image.height);
    rect = RECT{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, width),
                std::min<LONG>(rect.bottom, height)};
    if (rect.right <= rect.left || rect.bottom <= rect.top) return RECT{};
    if (image.rowsFlipped) rect = RECT{rect.left, height - rect.bottom, rect.right, height - rect.top};
    if (image.columnsFlipped) rect = RECT{width - rect.right, rect.top, width - rect.left, rect.bottom};
    return rect;
}

void CopyToFrame(const ShmFrameImage& image, const RECT& rect, const HostFrameTarget& target) {
    const bool swapRedBlue = RedFirst(image.format);
    const auto columns = static_cast<size_t>(rect.right - rect.left);
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        const LONG sourceRow = image.rowsFlipped ? static_cast<LONG>(image.height) - 1 - y : y;
        const uint8_t* from = image.pixels + size_t(sourceRow) * image.stride;
        uint8_t* to = target.pixels + size_t(y) * target.pitch + size_t(rect.left) * 4;
        if (!image.columnsFlipped && !swapRedBlue) {
            std::memcpy(to, from + size_t(rect.left) * 4, columns * 4);
            for (size_t x = 0; x < columns; ++x) to[x * 4 + 3] = 0xFF;
            continue;
        }
        for (size_t x = 0; x < columns; ++x) {
            const LONG frameColumn = rect.left + static_cast<LONG>(x);
            const LONG sourceColumn = image.columnsFlipped ? static_cast<LONG>(image.width) - 1 - frameColumn : frameColumn;
            const uint8_t* pixel = from + size_t(sourceColumn) * 4;
            to[x * 4 + 0] = swapRedBlue ? pixel[2] : pixel[0];
            to[x * 4 + 1] = pixel[1];
            to[x * 4 + 2] = swapRedBlue ? pixel[0] : pixel[2];
            to[x * 4 + 3] = 0xFF;
        }
    }
}

}  // namespace platform::wayland
