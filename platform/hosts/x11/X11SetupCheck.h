// Whether the connection set-up an X server sent holds what its counts
// promise. libxcb reads the block by its length field alone and its iterators
// trust every count inside (screens, depths, visuals, formats), so a server
// that lies would make them read past the block.
#pragma once

#include <cstdint>
#include <span>

namespace platform::x11 {

// `setup` is the whole block as libxcb keeps it: the 8-byte header and the
// 4-byte units its length field gives. True when every list lies inside it
// and every screen's root visual is one of its visuals of the root depth.
bool SetupWellFormed(std::span<const uint8_t> setup);

}  // namespace platform::x11
