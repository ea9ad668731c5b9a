#include "SourceImage.h"

#include <algorithm>

namespace platform::toolkit {

RECT SourceRectToTarget(const SourceImage& image, RECT rect) {
    const LONG width = static_cast<LONG>(image.width);
    const LONG height = static_cast<LONG>(image.height);
    rect = RECT{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, width),
                std::min<LONG>(rect.bottom, height)};
    if (rect.right <= rect.left || rect.bottom <= rect.top) return RECT{};
    if (image.rowsFlipped) rect = RECT{rect.left, height - rect.bottom, rect.right, height - rect.top};
    if (image.columnsFlipped) rect = RECT{width - rect.right, rect.top, width - rect.left, rect.bottom};
    return rect;
}

}  // namespace platform::toolkit
