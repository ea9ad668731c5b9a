// The inner loops of the scaled bilinear filter (ScaledBilinear.cpp), once
// per instruction set. Every set computes exactly the same integers; the
// widest one the processor has is used.
//
// A row of texels is filtered at `count` target columns: column i takes the
// texels at byte offsets offsets[i] and offsets[i] + 4 with the weights
// weights[8 i] (the left texel's, four times) and weights[8 i + 4] (the
// right one's, four times), which add up to 256.
//
// Downscales by an even whole factor put every tap between two texels (all
// weights 128) at a constant step, `stride` bytes from one target column to
// the next; the average kernels take that shape without tables and give the
// integers the general kernels give for it.
#pragma once

#include <cstdint>

namespace platform::raster {

struct BilinearKernels {
    // One texel row filtered horizontally, 8.8 fixed point (exact in 16 bits).
    void (*filterRow)(const uint8_t* row, const uint32_t* offsets, const uint16_t* weights, uint32_t count,
                      uint16_t* out);
    // One texel row filtered horizontally and rounded to 8 bits, (h + 128) >> 8.
    void (*filterRowRounded)(const uint8_t* row, const uint32_t* offsets, const uint16_t* weights, uint32_t count,
                             uint8_t* out);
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
