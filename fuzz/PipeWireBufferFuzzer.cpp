// libFuzzer entry: a stream buffer's description as a peer could fill it.
// The first 36 bytes give the block's size, its chunk (offset, size, stride,
// flags), the frame's size and the sizes of the cursor and damage metadata;
// the rest is shared out between the block and the two metadata areas, each
// an allocation of exactly its size. The image, the damage and the cursor
// are read as capture reads them: nothing may leave those allocations.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>

#include "hosts/portal/BufferContents.h"
#include "hosts/portal/CursorMetadata.h"

namespace {

struct Header {
    uint32_t maxsize;
    uint32_t chunkOffset;
    uint32_t chunkSize;
    int32_t chunkStride;
    int32_t chunkFlags;
    uint16_t width;
    uint16_t height;
    uint32_t cursorSize;
    uint32_t damageSize;
    uint32_t spare;
};

// `want` bytes of what is left (fewer when less is left), in an allocation of their own.
std::vector<uint8_t> Take(const uint8_t*& at, size_t& left, uint32_t want) {
    const size_t count = std::min<size_t>(want, left);
    std::vector<uint8_t> out(at, at + count);
    at += count;
    left -= count;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Header header;
    if (size < sizeof header) return 0;
    std::memcpy(&header, data, sizeof header);
    const uint8_t* at = data + sizeof header;
    size_t left = size - sizeof header;
    std::vector<uint8_t> cursorArea = Take(at, left, header.cursorSize % 4096);
    std::vector<uint8_t> damageArea = Take(at, left, header.damageSize % 1024);
    std::vector<uint8_t> block = Take(at, left, header.maxsize % 65536);

    spa_chunk chunk{header.chunkOffset, header.chunkSize, header.chunkStride, header.chunkFlags};
    spa_data datas[1]{};
    datas[0].type = SPA_DATA_MemPtr;
    datas[0].maxsize = static_cast<uint32_t>(block.size());
    datas[0].data = block.empty() ? nullptr : block.data();
    datas[0].chunk = &chunk;
    spa_meta metas[2]{};
    uint32_t metaCount = 0;
    if (!cursorArea.empty()) {
        metas[metaCount++] = spa_meta{SPA_META_Cursor, static_cast<uint32_t>(cursorArea.size()), cursorArea.data()};
    }
    if (!damageArea.empty()) {
        metas[metaCount++] = spa_meta{SPA_META_VideoDamage, static_cast<uint32_t>(damageArea.size()), damageArea.data()};
    }
    spa_buffer buffer{metaCount, 1, metas, datas};

    uint32_t sum = 0;
    const uint32_t width = header.width % 512;
    const uint32_t height = header.height % 512;
    platform::portal::ImagePlace place;
    if (platform::portal::LocateImage(buffer, width, height, place)) {
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* row = place.pixels + size_t(y) * place.stride;
            sum += row[0] + row[width * 4 - 1];
        }
    }
    std::vector<spa_region> regions;
    if (platform::portal::ReadDamage(buffer, regions)) {
        for (const spa_region& r : regions) sum += r.size.width;
    }
    platform::portal::CursorMetadata cursor;
    platform::HostFrame frame;
    for (int pass = 0; pass < 2; ++pass) {
        if (cursor.Take(buffer, width, height, frame)) sum += frame.shape.bytes.empty() ? 0 : frame.shape.bytes[0];
    }
    return sum == 0xFFFFFFFF ? 1 : 0;
}
