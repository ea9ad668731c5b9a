#include "raster/ColumnTapTable.h"

#include <algorithm>

namespace platform::raster {

void ColumnTapTable::Resize(uint32_t columns) {
    columns_ = columns;
    const size_t groups = (size_t{columns} + 3) / 4;
    offsets_.resize(std::max(offsets_.size(), size_t{columns}));
    weights_.resize(std::max(weights_.size(), groups * 32));
    windows_.resize(std::max(windows_.size(), groups * 8));
}

void ColumnTapTable::Set(uint32_t column, uint32_t firstTexel, uint32_t weight) {
    offsets_[column] = firstTexel * 4;
    uint16_t* group = &weights_[size_t{column / 4} * 32 + 4 * (column % 4)];
    std::fill_n(group, 4, static_cast<uint16_t>(256 - weight));
    std::fill_n(group + 16, 4, static_cast<uint16_t>(weight));
}

void ColumnTapTable::Finish(uint32_t rowTexels) {
    // Windows: a prefix of the whole groups, as the kernels take them.
    windowedGroups_ = 0;
    for (uint32_t g = 0; 4 * g + 4 <= columns_; ++g) {
        const uint32_t* offsets = &offsets_[4 * size_t{g}];
        if (uint64_t{offsets[0]} + 32 > uint64_t{rowTexels} * 4) {
            break;
        }
        uint32_t texel[4];
        bool inWindow = true;
        for (uint32_t k = 0; k < 4; ++k) {
            inWindow = inWindow && offsets[k] >= offsets[0] && offsets[k] - offsets[0] <= 24;
            texel[k] = (offsets[k] - offsets[0]) / 4;
        }
        if (!inWindow) {
            break;
        }
        const uint32_t order[8] = {texel[0], texel[1], texel[0] + 1, texel[1] + 1,
                                   texel[2], texel[3], texel[2] + 1, texel[3] + 1};
        std::copy(order, order + 8, &windows_[8 * size_t{g}]);
        ++windowedGroups_;
    }

    midpointStride_ = 0;
    if (columns_ < 2 || offsets_[1] < offsets_[0]) {
        return;
    }
    const uint32_t stride = offsets_[1] - offsets_[0];
    for (uint32_t i = 0; i < columns_; ++i) {
        if (weights_[size_t{i / 4} * 32 + 4 * (i % 4)] != 128 || offsets_[i] != offsets_[0] + uint64_t{stride} * i) {
            return;
        }
    }
    midpointStride_ = stride;
}

ColumnTaps ColumnTapTable::Taps() const {
    return ColumnTaps{offsets_.data(), weights_.data(), windows_.data(), windowedGroups_};
}

}  // namespace platform::raster
