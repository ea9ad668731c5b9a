// Checks the level-9 form of a container (its Aon9 chunk): the header and
// tables lie inside the chunk, the program is a shader model 2 token stream
// of the container's stage that ends where its size says, and the sampler
// table names only textures and samplers the shader model 4 program declares.
#pragma once

#include "shader/Bytecode.h"
#include "shader/DxbcContainer.h"

namespace platform::shader {

LoadStatus CheckLevel9Chunk(const ContainerChunk& chunk, const Program& program);

}  // namespace platform::shader
