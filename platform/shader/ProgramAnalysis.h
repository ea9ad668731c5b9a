// Conservative recognition of the programs the rasterizer can run without
// the interpreter. Anything not proven to match is General.
#pragma once

#include <array>
#include <cstdint>

#include "shader/Bytecode.h"

namespace platform::shader {

enum class VertexProgramKind : uint8_t { General, PassThrough };

// PassThrough: the program only copies input registers to output registers,
// each declared output whole and unmodified from one input's same components.
struct VertexProgramShape {
    VertexProgramKind kind = VertexProgramKind::General;
    // For each output register, the input register it copies (-1: not written).
    std::array<int8_t, kMaxOutputRegisters> inputOfOutput = NoInputs();
    int positionOutput = -1;  // output register declared as SV_POSITION

    static constexpr std::array<int8_t, kMaxOutputRegisters> NoInputs() {
        std::array<int8_t, kMaxOutputRegisters> none{};
        for (int8_t& input : none) input = -1;
        return none;
    }
};

VertexProgramShape AnalyzeVertexProgram(const Program& program);

enum class PixelProgramKind : uint8_t { General, SingleSample };

// SingleSample: the program is exactly one `sample` of `textureSlot` with
// `samplerSlot` at input register `inputRegister` (u from component
// `uComponent`, v from `vComponent`, no modifier), written whole to o0 with
// the texel's components in order and no saturation.
struct PixelProgramShape {
    PixelProgramKind kind = PixelProgramKind::General;
    uint32_t textureSlot = 0;
    uint32_t samplerSlot = 0;
    uint32_t inputRegister = 0;
    uint8_t uComponent = 0;
    uint8_t vComponent = 1;
    dxbc::Interpolation interpolation = dxbc::kInterpolationUndefined;
};

PixelProgramShape AnalyzePixelProgram(const Program& program);

}  // namespace platform::shader
