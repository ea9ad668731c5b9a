// Which parts of one texture storage were written, in order, so that a draw
// repeated later can redo only the pixels that depend on what changed. Every
// write bumps the version and logs its rectangle; the log keeps the latest
// kCapacity entries, and a question reaching further back answers
// "everything". Writers on different threads (shared surfaces) meet here too,
// so the log has its own lock.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "raster/RasterMath.h"

namespace platform::d3d11 {

class WriteLog {
public:
    static constexpr uint64_t kCapacity = 64;

    WriteLog(uint32_t width, uint32_t height) : whole_{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)} {}

    uint64_t Version() const;
    // Empty rectangles are not logged; the rectangle is cut to the storage.
    void Record(const raster::PixelRect& rect);
    void RecordWhole() { Record(whole_); }

    // Appends the rectangles written after `version` to `out` and gives the
    // version they lead up to; false when the log no longer reaches back that
    // far (treat everything as changed).
    bool ChangedSince(uint64_t version, std::vector<raster::PixelRect>& out, uint64_t& current) const;

private:
    mutable std::mutex mutex_;
    raster::PixelRect whole_;
    uint64_t version_ = 0;
    // Version v lives at index v % kCapacity.
    std::array<raster::PixelRect, kCapacity> entries_{};
};

}  // namespace platform::d3d11
