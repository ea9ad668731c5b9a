// Encodes a generated program as a checksummed container with the chunks
// Aon9 (the level-9 form, when there is one), SHDR (token stream), STAT,
// RDEF (bindings), ISGN and OSGN.
#pragma once

#include <cstdint>
#include <vector>

#include "CodeGenerator.h"

namespace shaderc {

// The token stream of `program` alone (the SHDR chunk body).
std::vector<uint32_t> EncodeProgram(const platform::shader::Program& program);

std::vector<uint8_t> WriteContainer(const CompiledShader& shader);

}  // namespace shaderc
