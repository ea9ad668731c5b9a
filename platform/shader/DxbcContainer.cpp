#include "shader/DxbcContainer.h"

#include <algorithm>

#include "shader/ByteReader.h"
#include "shader/DxbcChecksum.h"
#include "shader/DxbcFormat.h"

namespace platform::shader {

const ContainerChunk* Container::Find(uint32_t fourCC) const {
    for (const ContainerChunk& chunk : chunks) {
        if (chunk.fourCC == fourCC) return &chunk;
    }
    return nullptr;
}

LoadStatus ParseContainer(const uint8_t* bytes, size_t length, Container& container) {
    container.chunks.clear();
    if (bytes == nullptr || length < dxbc::kHeaderSize) return LoadStatus::Malformed;
    const ByteReader reader(bytes, length);
    uint32_t magic = 0, version = 0, totalSize = 0, chunkCount = 0;
    reader.Word(0, magic);
    reader.Word(dxbc::kChecksummedFrom, version);
    reader.Word(dxbc::kChecksummedFrom + 4, totalSize);
    reader.Word(dxbc::kChecksummedFrom + 8, chunkCount);
    if (magic != dxbc::kContainerMagic || version != dxbc::kContainerVersion || totalSize != length) {
        return LoadStatus::Malformed;
    }
    if (!reader.Fits(dxbc::kHeaderSize, chunkCount, 4)) return LoadStatus::Malformed;

    const Md5State expected = ContainerChecksum(bytes, length);
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t stored = 0;
        reader.Word(dxbc::kChecksumOffset + 4 * i, stored);
        if (stored != expected[i]) return LoadStatus::Malformed;
    }

    const uint64_t tableEnd = dxbc::kHeaderSize + uint64_t(chunkCount) * 4;
    container.chunks.reserve(chunkCount);
    for (uint32_t i = 0; i < chunkCount; ++i) {
        uint32_t offset = 0, fourCC = 0, size = 0;
        reader.Word(dxbc::kHeaderSize + 4 * i, offset);
        if (offset < tableEnd || offset % 4 != 0 || !reader.Word(offset, fourCC) || !reader.Word(offset + 4, size) ||
            !reader.Fits(offset + dxbc::kChunkHeaderSize, size, 1)) {
            return LoadStatus::Malformed;
        }
        if (container.Find(fourCC) != nullptr) return LoadStatus::Malformed;
        container.chunks.push_back({fourCC, bytes + offset + dxbc::kChunkHeaderSize, size});
    }
    return LoadStatus::Ok;
}

}  // namespace platform::shader
