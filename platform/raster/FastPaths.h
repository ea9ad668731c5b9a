// The fast paths, listed as data: each entry names the quad kind it draws and
// what that covers. The rasterizer looks the analysed kind up here before it
// falls back to the reference path.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "raster/QuadAnalysis.h"
#include "raster/RasterTypes.h"

namespace platform::raster {

// Buffers the fast paths reuse from draw to draw; they only grow.
struct FastPathScratch {
    std::vector<uint32_t> columnOffsets;  // byte offset of the left tap per target column
    std::vector<uint16_t> columnWeights;  // per column: 4 x (256 - w), then 4 x w
    std::vector<uint16_t> filteredRows;   // two horizontally filtered rows, 8.8 fixed point
    std::vector<uint8_t> span;            // one row of source colour before blending
};

using FastPathRoutine = void (*)(const DrawCall& call, const QuadPlan& plan,
                                 FastPathScratch& scratch);

struct FastPathEntry {
    QuadKind kind;
    const char* handles;
    FastPathRoutine draw;
};

std::span<const FastPathEntry> FastPathTable();

// The entry for `kind`, or null (QuadKind::General has none).
const FastPathEntry* FindFastPath(QuadKind kind);

}  // namespace platform::raster
