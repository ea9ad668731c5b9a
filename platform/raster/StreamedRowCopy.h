// Forward copies of large pixel rows with streaming stores, once per
// instruction set: the target's lines are not read in first and do not push
// the caches out. Every set writes the same bytes; the widest one the
// processor has is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::raster {

// `pixels` 4-byte pixels from `from` to `to` (no overlap), `alphaFill` ORed
// into each. The target needs no alignment. The stores are ordered before
// whatever the thread stores next only after a store fence.
using StreamRow = void (*)(const uint8_t* from, uint8_t* to, int32_t pixels, uint32_t alphaFill);

// SSE2, which every x86-64 processor has.
StreamRow Sse2StreamRow();
// AVX2, or null when the processor lacks it.
StreamRow Avx2StreamRow();
// The widest of the above.
StreamRow FastestStreamRow();

// One pixel, with `alphaFill` ORed in; for row heads and tails.
inline void CopyTexel(const uint8_t* from, uint8_t* to, uint32_t alphaFill) {
    uint32_t texel;
    std::memcpy(&texel, from, 4);
    texel |= alphaFill;
    std::memcpy(to, &texel, 4);
}

inline void CopyTexels(const uint8_t* from, uint8_t* to, int32_t pixels, uint32_t alphaFill) {
    for (int32_t x = 0; x < pixels; ++x) CopyTexel(from + ptrdiff_t{x} * 4, to + ptrdiff_t{x} * 4, alphaFill);
}

}  // namespace platform::raster
