// The horizontal taps of the scaled filter: built once per draw from each
// target column's pair of texels and shared by the rows and the parts, in the
// form the kernels read (BilinearKernels.h). Besides the plain tables it
// finds the two shapes the kernels take faster: groups of four columns whose
// taps all lie in one window of eight texels (ratios up to about 2:1 either
// way), and taps midway between texels at a constant step (even whole
// downscales).
#pragma once

#include <cstdint>
#include <vector>

#include "raster/BilinearKernels.h"

namespace platform::raster {

class ColumnTapTable {
public:
    // Makes room for `columns` columns; the buffers only grow.
    void Resize(uint32_t columns);
    // Column `column` takes texels `firstTexel` and `firstTexel + 1` with the
    // weights 256 - weight and weight.
    void Set(uint32_t column, uint32_t firstTexel, uint32_t weight);
    // After every column is set: the windows, for rows of `rowTexels` texels.
    void Finish(uint32_t rowTexels);

    ColumnTaps Taps() const;
    // The byte step between neighbouring columns' left taps when every
    // column's weight is 128 and the step is constant; 0 otherwise.
    uint32_t MidpointStride() const { return midpointStride_; }
    // Byte offset of the first column's left tap.
    uint32_t FirstOffset() const { return offsets_[0]; }

private:
    uint32_t columns_ = 0;
    std::vector<uint32_t> offsets_;
    std::vector<uint16_t> weights_;
    std::vector<uint8_t> windows_;
    uint32_t windowedGroups_ = 0;
    uint32_t midpointStride_ = 0;
};

}  // namespace platform::raster
