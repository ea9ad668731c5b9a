#include "WriteLog.h"

#include <algorithm>

namespace platform::d3d11 {

uint64_t WriteLog::Version() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return version_;
}

void WriteLog::Record(const raster::PixelRect& rect) {
    const raster::PixelRect cut{std::max(rect.x0, whole_.x0), std::max(rect.y0, whole_.y0),
                                std::min(rect.x1, whole_.x1), std::min(rect.y1, whole_.y1)};
    if (cut.Empty()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    ++version_;
    entries_[version_ % kCapacity] = cut;
}

bool WriteLog::ChangedSince(uint64_t version, std::vector<raster::PixelRect>& out, uint64_t& current) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    current = version_;
    if (version > version_) return false;  // not a version of this log
    if (version_ - version > kCapacity) return false;
    for (uint64_t v = version + 1; v <= version_; ++v) out.push_back(entries_[v % kCapacity]);
    return true;
}

}  // namespace platform::d3d11
