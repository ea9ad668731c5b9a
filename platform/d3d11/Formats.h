// What this device supports of each DXGI format: as texture (and render
// target) storage, and as a vertex element the input assembler reads.
#pragma once

#include <cstdint>

#include <dxgiformat.h>

namespace platform::d3d11 {

// Texel formats: B8G8R8A8_UNORM and R8G8B8A8_UNORM, 4 bytes per texel.
bool IsTextureFormat(DXGI_FORMAT format);
inline constexpr uint32_t kTexelBytes = 4;

struct VertexFormat {
    uint32_t bytes = 0;       // 0: not a vertex format
    uint32_t components = 0;  // the rest default to (0, 0, 0, 1)
};
VertexFormat VertexFormatOf(DXGI_FORMAT format);

// Reads one vertex element into four floats (missing components 0, w 1).
void ReadVertexElement(DXGI_FORMAT format, const uint8_t* bytes, float out[4]);

}  // namespace platform::d3d11
