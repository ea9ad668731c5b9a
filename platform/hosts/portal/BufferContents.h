// What a stream's buffer holds, read from its description (the blocks, their
// chunks and the metadata) without trusting any of it: the image, where its
// first block holds a whole one, and the regions its damage metadata lists.
#pragma once

#include <cstdint>
#include <vector>

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>

namespace platform::portal {

struct ImagePlace {
    const uint8_t* pixels = nullptr;  // the first row
    uint32_t stride = 0;              // bytes from one row to the next
};

// True when the buffer carries an image at all: a first block whose chunk
// has data and is not marked corrupted.
bool HasImage(const spa_buffer& buffer);

// Where a whole `width` x `height` image of 4-byte pixels lies in the first
// block: the chunk's offset (taken within the block's size) and its stride
// leave every row inside the chunk's data, and the chunk's data inside the
// block. False when they do not.
bool LocateImage(const spa_buffer& buffer, uint32_t width, uint32_t height, ImagePlace& place);

// The regions the damage metadata lists, up to the first empty one; false
// when the buffer has no damage metadata (everything may have changed).
bool ReadDamage(const spa_buffer& buffer, std::vector<spa_region>& regions);

}  // namespace platform::portal
