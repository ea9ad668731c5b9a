// The inner loops of the scaled bilinear filter (ScaledBilinear.cpp), once
// per instruction set. Every set computes exactly the same integers; the
// widest one the processor has is used.
//
// A row of texels is filtered at `count` target columns (ColumnTaps):
// column i takes the texels at byte offsets offsets[i] and offsets[i] + 4
// with weights that add up to 256.
//
// Downscales by an even whole factor put every tap between two texels (all
// weights 128) at a constant step, `stride` bytes from one target column to
// the next; the average kernels take that shape without tables and give the
// integers the general kernels give for it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::raster {

struct ColumnTaps {
    const uint32_t* offsets;  // byte offset of each column's left tap
    // Per group of four columns: the left taps' weights (256 - w, four times
    // per column, in column order), then the right taps' (w, likewise).
    const uint16_t* weights;
    // Per group of four columns, for the groups [0, windowedGroups): where
    // left 0, left 1, right 0, right 1, left 2, left 3, right 2 and right 3
    // lie among the eight texels from the group's first left tap on, which
    // all lie in the row. The wide kernels read such a group with one load;
    // the others ignore this.
    const uint8_t* windows;
    uint32_t windowedGroups;

    // The taps from column `column` on, a multiple of four.
    ColumnTaps From(uint32_t column) const {
        const uint32_t group = column / 4;
        return ColumnTaps{offsets + column, weights + size_t{group} * 32, windows + size_t{group} * 8,
                          windowedGroups > group ? windowedGroups - group : 0};
    }
};

struct BilinearKernels {
    // One texel row filtered horizontally, 8.8 fixed point (exact in 16 bits).
    void (*filterRow)(const uint8_t* row, const ColumnTaps& taps, uint32_t count, uint16_t* out);
    // One texel row filtered horizontally and rounded to 8 bits, (h + 128) >> 8.
    void (*filterRowRounded)(const uint8_t* row, const ColumnTaps& taps, uint32_t count, uint8_t* out);
    // Two filtered rows to 8 bits, (top * (256 - w) + bottom * w + 32768) >> 16,
    // w in 1 ... 255; `count` target pixels of four channels.
    void (*blendRows)(const uint16_t* top, const uint16_t* bottom, uint32_t weight, uint32_t count, uint8_t* out);
    // filterRowRounded for taps of weight 128 at row + i * stride:
    // (a + b + 1) >> 1 for the texels a and b of each pair.
    void (*averagePairs)(const uint8_t* row, uint32_t stride, uint32_t count, uint8_t* out);
    // blendRows at weight 128 of two such rows filtered, in one pass:
    // (a + b + c + d + 2) >> 2, a and b from the top row, c and d below.
    void (*averageQuads)(const uint8_t* top, const uint8_t* bottom, uint32_t stride, uint32_t count, uint8_t* out);
};

// SSE2, which every x86-64 processor has.
const BilinearKernels& Sse2BilinearKernels();
// AVX2, or null when the processor lacks it.
const BilinearKernels* Avx2BilinearKernels();
// The widest of the above.
const BilinearKernels& FastestBilinearKernels();

}  // namespace platform::raster
