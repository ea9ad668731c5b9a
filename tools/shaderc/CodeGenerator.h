// Turns the checked entry point into a shader-model-4 program. Expressions
// are evaluated symbolically (each value component names the register lane
// or constant it comes from), so copies, swizzles, constructors and struct
// moves cost no instructions; only arithmetic, sampling and the final writes
// of the outputs do.
#pragma once

#include <cstdint>
#include <vector>

#include "Ast.h"
#include "Checker.h"
#include "Profile.h"
#include "shader/Bytecode.h"
#include "shader/ShaderTypes.h"

namespace shaderc {

struct CompiledShader {
    Profile profile;
    platform::shader::Program program;
    platform::shader::Signature inputs;
    platform::shader::Signature outputs;
    std::vector<platform::shader::ResourceBinding> bindings;  // samplers, then textures, by slot
    std::vector<uint8_t> level9;  // the Aon9 chunk's body, for level-9 profiles only
};

// Throws CompileError for programs that check but cannot be generated
// (uninitialised values).
CompiledShader Generate(const TranslationUnit& unit, const EntryInterface& entry, const Profile& profile);

}  // namespace shaderc
