// Turns the checked entry point into a shader-model-4 program. Expressions
// are evaluated symbolically (each value component names the register lane
// or constant it comes from), so copies, swizzles, constructors and struct
// moves cost no instructions; only arithmetic, sampling and the final writes
// of the outputs do.
#pragma once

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
};

// Throws CompileError for programs that check but cannot be generated
// (uninitialised values, profile limits).
CompiledShader Generate(const TranslationUnit& unit, const EntryInterface& entry, const Profile& profile);

}  // namespace shaderc
