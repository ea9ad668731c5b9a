// The outer layer of compiled shader bytecode: header, chunk table, checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shader/ShaderTypes.h"

namespace platform::shader {

struct ContainerChunk {
    uint32_t fourCC = 0;
    const uint8_t* data = nullptr;  // points into the caller's bytecode
    uint32_t size = 0;
};

struct Container {
    std::vector<ContainerChunk> chunks;

    // The only chunk with `fourCC`, or null when there is none.
    const ContainerChunk* Find(uint32_t fourCC) const;
};

// Malformed unless the magic, version, total size (equal to `length`), every
// chunk's offset and size and the checksum are all sound and no chunk kind
// appears twice.
LoadStatus ParseContainer(const uint8_t* bytes, size_t length, Container& container);

}  // namespace platform::shader
