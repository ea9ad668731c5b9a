// Reading the input and output signature chunks (ISGN, OSGN).
#pragma once

#include "shader/DxbcContainer.h"
#include "shader/ShaderTypes.h"

namespace platform::shader {

LoadStatus ParseSignature(const ContainerChunk& chunk, Signature& signature);

}  // namespace platform::shader
