// The level-9 form of a generated program: the same shader in the shader
// model 2 instruction set (vs_2_0, ps_2_0) with the tables that tie its
// registers to the shader model 4 program's, as the body of an Aon9 chunk.
// A device at feature levels 9_1 to 9_3 creates the shader only with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CodeGenerator.h"
#include "Diagnostics.h"

namespace shaderc {

// Throws CompileError (at `where`, naming `entryName`) for programs shader
// model 2 cannot express (a pixel shader reading SV_POSITION, more than one
// render target) or that need more registers or instructions than vs_2_0 or
// ps_2_0 have.
std::vector<uint8_t> WriteLevel9Chunk(const CompiledShader& shader, const std::string& entryName,
                                      SourceLocation where);

}  // namespace shaderc
