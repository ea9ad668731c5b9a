// The fast paths, listed as data (the table in FastPaths.cpp): each entry
// names the quad kind it draws and what that covers. The rasterizer looks the
// analysed kind up here before it falls back to the reference path.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/ColumnTapTable.h"
#include "raster/QuadAnalysis.h"
#include "raster/RasterTypes.h"
#include "raster/WorkerPool.h"

namespace platform::raster {

// Per-part buffers of a quad split across workers.
struct PartScratch {
    std::vector<uint16_t> filteredRows;  // two horizontally filtered rows, 8.8 fixed point
    std::vector<uint8_t> span;           // one row of source colour before blending
};

// Quads smaller than this are drawn by the calling thread alone: waking the
// workers would cost more than it saves.
inline constexpr uint64_t kParallelPixels = 1u << 16;
// Nor are copies and stretches split that read and write less than a 4K
// frame's bytes each: for a 1080p desktop the workers' wake-ups cost more
// processor time than they save. From this size on, one core's reads from
// memory, bound by its outstanding misses, show in the frame's latency: such
// quads are split into bands of target rows on two cores; more parts saturate
// the memory and cost processor time for little gain (measured in the viewer).
inline constexpr uint64_t kSplitBytes = uint64_t{16} << 20;
inline constexpr uint32_t kSplitParts = 2;

// What the fast paths reuse from draw to draw; the buffers only grow.
struct FastPathScratch {
    ColumnTapTable columns;
    PartScratch parts[kSplitParts];
    WorkerPool workers{DefaultConcurrency()};

    // How many parts `dest` is stretched in, from a texture of
    // `sourceWidth` x `sourceHeight`.
    uint32_t PartsFor(const PixelRect& dest, uint32_t sourceWidth, uint32_t sourceHeight) const;
};

// Rows [first, end) of `dest` for one part: the rows split as evenly as
// possible, in order.
void PartRows(const PixelRect& dest, uint32_t part, uint32_t parts, int32_t& first, int32_t& end);

using FastPathRoutine = void (*)(const DrawCall& call, const QuadPlan& plan,
                                 FastPathScratch& scratch);

struct FastPathEntry {
    QuadKind kind;
    const char* handles;
    FastPathRoutine draw;
};

// The entry for `kind`, or null (QuadKind::General has none).
const FastPathEntry* FindFastPath(QuadKind kind);

}  // namespace platform::raster
