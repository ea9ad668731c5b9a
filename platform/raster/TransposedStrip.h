// The inner loop of the 90- and 270-degree copies, once per instruction set:
// a strip of target columns, each reading one texel row, written in blocks
// of target rows by transposing neighbouring texels of those rows.
// Every set writes the same bytes; the widest one the processor has is used.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::raster {

struct TransposedStrip {
    // The texel row each target column reads, at the lowest texel of the
    // strip's first block; block n reads the blockRows texels after
    // rows[j] + n * blockRows * 4.
    const uint8_t* rows[16];  // the first `columns`
    // The strip's first target row of the first block: forwards, block n
    // starts n * blockRows target rows below it, texel i of a block going to
    // the block's row i; backwards, block n ends n * blockRows rows above it
    // (its last row being `out` for n = 0), texel i going to its row
    // blockRows - 1 - i.
    uint8_t* out;
    ptrdiff_t pitch;  // of the target
    // 16, or 8 for what is left of a quad's columns. Sixteen make each block
    // row one whole 64-byte line, where the target is so aligned.
    int32_t columns;
    int32_t blocks;
    uint32_t alphaFill;  // ORed into every texel
};

struct StripKernel {
    int32_t blockRows;
    void (*forward)(const TransposedStrip& strip);
    void (*backward)(const TransposedStrip& strip);
};

// SSE2 (every x86-64 processor): blocks of 4 rows, by 4 x 4 transposes.
const StripKernel& Sse2StripKernel();
// AVX2 (blocks of 8 rows, by 8 x 8 transposes), or null when the processor
// lacks it.
const StripKernel* Avx2StripKernel();
// The widest of the above.
const StripKernel& FastestStripKernel();

}  // namespace platform::raster
