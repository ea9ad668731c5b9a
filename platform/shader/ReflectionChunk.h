// Reading the reflection chunk (RDEF): resource bindings, target, flags.
#pragma once

#include "shader/DxbcContainer.h"
#include "shader/ShaderTypes.h"

namespace platform::shader {

// Constant buffers are Unsupported: no program the interpreter runs has any.
LoadStatus ParseReflection(const ContainerChunk& chunk, Reflection& reflection);

}  // namespace platform::shader
