#include "BufferContents.h"

#include <algorithm>

namespace platform::portal {

bool HasImage(const spa_buffer& buffer) {
    if (buffer.n_datas < 1 || buffer.datas == nullptr || buffer.datas[0].chunk == nullptr) return false;
    const spa_chunk& chunk = *buffer.datas[0].chunk;
    return chunk.size > 0 && (chunk.flags & SPA_CHUNK_FLAG_CORRUPTED) == 0;
}

bool LocateImage(const spa_buffer& buffer, uint32_t width, uint32_t height, ImagePlace& place) {
    if (!HasImage(buffer) || width == 0 || height == 0) return false;
    const spa_data& data = buffer.datas[0];
    if (data.data == nullptr) return false;
    const spa_chunk& chunk = *data.chunk;
    const uint32_t offset = std::min(chunk.offset, data.maxsize);
    const uint32_t available = std::min(chunk.size, data.maxsize - offset);
    const uint64_t stride = chunk.stride > 0 ? static_cast<uint64_t>(chunk.stride) : uint64_t{width} * 4;
    if (stride < uint64_t{width} * 4 || stride > UINT32_MAX ||
        stride * (height - 1) + uint64_t{width} * 4 > available) {
        return false;
    }
    place.pixels = static_cast<const uint8_t*>(data.data) + offset;
    place.stride = static_cast<uint32_t>(stride);
    return true;
}

bool ReadDamage(const spa_buffer& buffer, std::vector<spa_region>& regions) {
    regions.clear();
    const spa_meta* meta = spa_buffer_find_meta(&buffer, SPA_META_VideoDamage);
    if (meta == nullptr || meta->data == nullptr) return false;
    // Whole regions only: the last one may be cut by the metadata's size.
    const auto* region = static_cast<const spa_meta_region*>(meta->data);
    const size_t count = meta->size / sizeof(spa_meta_region);
    for (size_t i = 0; i < count && spa_meta_region_is_valid(&region[i]); ++i) regions.push_back(region[i].region);
    return true;
}

}  // namespace platform::portal
