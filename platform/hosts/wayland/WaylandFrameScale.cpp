#include "WaylandFrameScale.h"

#include <algorithm>
#include <cstring>

namespace platform::wayland {

namespace {

// The sample of target pixel `index`: the source pixel under its centre.
uint32_t SampleOf(uint32_t index, uint32_t sourceSize, uint32_t targetSize) {
    return static_cast<uint32_t>((uint64_t{index} * 2 + 1) * sourceSize / (uint64_t{targetSize} * 2));
}

}  // namespace

WaylandFrameScale::WaylandFrameScale(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t targetWidth,
                                     uint32_t targetHeight)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      targetWidth_(targetWidth),
      targetHeight_(targetHeight),
      source_(size_t{sourceWidth} * sourceHeight * 4),
      columns_(targetWidth),
      rows_(targetHeight) {
    for (uint32_t x = 0; x < targetWidth; ++x) columns_[x] = SampleOf(x, sourceWidth, targetWidth);
    for (uint32_t y = 0; y < targetHeight; ++y) rows_[y] = SampleOf(y, sourceHeight, targetHeight);
}

LONG WaylandFrameScale::FirstSampling(LONG source, uint32_t sourceSize, uint32_t targetSize) {
    if (source <= 0) return 0;
    if (static_cast<uint64_t>(source) >= sourceSize) return static_cast<LONG>(targetSize);
    // The smallest t with (2t + 1) * sourceSize >= 2 * source * targetSize.
    const uint64_t needed = uint64_t(source) * 2 * targetSize;
    const uint64_t t = needed <= sourceSize ? 0 : (needed - sourceSize + 2 * uint64_t{sourceSize} - 1) / (2 * uint64_t{sourceSize});
    return static_cast<LONG>(std::min<uint64_t>(t, targetSize));
}

RECT WaylandFrameScale::TargetRect(const RECT& changed) const {
    const RECT rect{FirstSampling(changed.left, sourceWidth_, targetWidth_),
                    FirstSampling(changed.top, sourceHeight_, targetHeight_),
                    FirstSampling(changed.right, sourceWidth_, targetWidth_),
                    FirstSampling(changed.bottom, sourceHeight_, targetHeight_)};
    if (rect.right <= rect.left || rect.bottom <= rect.top) return RECT{};
    return rect;
}

void WaylandFrameScale::Scale(const RECT& rect, const PixelBlock& target) const {
    const size_t sourcePitch = size_t{sourceWidth_} * 4;
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        const uint8_t* from = source_.data() + size_t{rows_[size_t(y)]} * sourcePitch;
        auto* to = reinterpret_cast<uint32_t*>(target.data + size_t(y) * target.rowPitch);
        // A row that samples the same source row as the one above is that row again.
        if (y > rect.top && rows_[size_t(y)] == rows_[size_t(y) - 1]) {
            const uint8_t* above = target.data + size_t(y - 1) * target.rowPitch + size_t(rect.left) * 4;
            std::memcpy(to + rect.left, above, size_t(rect.right - rect.left) * 4);
            continue;
        }
        for (LONG x = rect.left; x < rect.right; ++x) std::memcpy(to + x, from + size_t{columns_[size_t(x)]} * 4, 4);
    }
}

}  // namespace platform::wayland
