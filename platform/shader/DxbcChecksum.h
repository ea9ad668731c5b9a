// The container checksum: MD5 rounds over the bytes after the checksum field,
// with the container's own padding and length encoding for the final block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::shader {

using Md5State = std::array<uint32_t, 4>;

// Plain MD5 of `size` bytes (the digest as four little-endian words); kept so
// the shared block transform can be checked against the published test vectors.
Md5State Md5(const uint8_t* data, size_t size);

// Checksum of a whole container of `size` bytes (header included); the
// container must be at least as long as its header's checksummed part.
Md5State ContainerChecksum(const uint8_t* container, size_t size);

}  // namespace platform::shader
