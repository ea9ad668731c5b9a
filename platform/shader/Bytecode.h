// The decoded form of a shader-model-4 program: its declarations and its
// instructions with operands resolved, which the interpreter runs and the
// fast-path analysis inspects. Only what the interpreter supports is ever
// decoded; everything else is refused when the program is loaded.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "shader/DxbcFormat.h"
#include "shader/ShaderTypes.h"

namespace platform::shader {

// Register files the interpreter keeps. Limits are checked at load time so
// the interpreter can use fixed arrays and never allocates.
constexpr uint32_t kMaxTemps = 64;
constexpr uint32_t kMaxInputRegisters = 32;
constexpr uint32_t kMaxOutputRegisters = 32;
constexpr uint32_t kMaxTextureSlots = 128;
constexpr uint32_t kMaxSamplerSlots = 16;

enum class RegisterFile : uint8_t { Temp, Input, Output, Immediate, Resource, Sampler };

struct Operand {
    RegisterFile file = RegisterFile::Temp;
    uint32_t index = 0;
    uint8_t writeMask = 0;                       // destinations: bit 0 = x
    std::array<uint8_t, 4> swizzle{0, 1, 2, 3};  // sources: component read for x, y, z, w
    dxbc::SourceModifier modifier = dxbc::kModifierNone;
    Float4 immediate{};  // RegisterFile::Immediate
};

struct Instruction {
    dxbc::Opcode opcode = dxbc::kOpRet;
    bool saturate = false;
    uint8_t sourceCount = 0;
    Operand destination;
    // sample: address, resource (its swizzle picks result components), sampler.
    std::array<Operand, 3> sources;
};

struct RegisterDeclaration {
    bool declared = false;
    uint8_t mask = 0;
    uint32_t systemValue = 0;  // dcl_*_siv name, 0 without
    dxbc::Interpolation interpolation = dxbc::kInterpolationUndefined;
};

struct Program {
    ShaderStage stage = ShaderStage::Vertex;
    uint32_t versionMajor = 4;
    uint32_t versionMinor = 0;
    uint32_t globalFlags = 0;
    uint32_t tempCount = 0;
    uint32_t inputCount = 0;   // highest declared input register + 1
    uint32_t outputCount = 0;  // highest declared output register + 1
    std::array<RegisterDeclaration, kMaxInputRegisters> inputs{};
    std::array<RegisterDeclaration, kMaxOutputRegisters> outputs{};
    std::vector<uint32_t> samplerSlots;  // declared samplers
    std::vector<uint32_t> textureSlots;  // declared two-dimensional float textures
    std::vector<Instruction> instructions;  // ends with the first ret
};

// Decodes an SHDR chunk body. Malformed for broken token streams,
// Unsupported for well-formed programs outside what the interpreter runs.
LoadStatus DecodeProgram(const uint8_t* tokens, size_t size, Program& program);

}  // namespace platform::shader
