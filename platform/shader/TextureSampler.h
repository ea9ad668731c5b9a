// How the interpreter samples textures: by slot, through the rasterizer, so
// it never touches texture storage or sampler state itself.
#pragma once

#include <cstdint>

#include "shader/ShaderTypes.h"

namespace platform::shader {

class TextureSampler {
public:
    virtual ~TextureSampler() = default;
    // The texel of the view bound at `textureSlot`, filtered by the sampler
    // bound at `samplerSlot`, at normalised coordinates (u, v); components in
    // the view's order (x = red). Unbound slots give (0, 0, 0, 0).
    virtual Float4 Sample(uint32_t textureSlot, uint32_t samplerSlot, float u, float v) const = 0;
};

}  // namespace platform::shader
