#include "shader/ProgramAnalysis.h"

namespace platform::shader {
namespace {

using namespace dxbc;

bool IsPlainInputCopy(const Instruction& instruction) {
    const Operand& source = instruction.sources[0];
    if (instruction.opcode != kOpMov || instruction.saturate || source.file != RegisterFile::Input ||
        source.modifier != kModifierNone || instruction.destination.file != RegisterFile::Output) {
        return false;
    }
    for (int c = 0; c < 4; ++c) {
        if ((instruction.destination.writeMask >> c & 1) && source.swizzle[c] != c) return false;
    }
    return true;
}

}  // namespace

VertexProgramShape AnalyzeVertexProgram(const Program& program) {
    const VertexProgramShape general;
    if (program.stage != ShaderStage::Vertex) return general;

    VertexProgramShape shape;
    std::array<uint8_t, kMaxOutputRegisters> written{};
    for (const Instruction& instruction : program.instructions) {
        if (instruction.opcode == kOpRet) break;
        if (!IsPlainInputCopy(instruction)) return general;
        const uint32_t output = instruction.destination.index;
        const int input = int(instruction.sources[0].index);
        if ((written[output] & instruction.destination.writeMask) != 0) return general;  // lanes written twice
        if (shape.inputOfOutput[output] != -1 && shape.inputOfOutput[output] != input) return general;
        written[output] |= instruction.destination.writeMask;
        shape.inputOfOutput[output] = int8_t(input);
    }
    for (uint32_t reg = 0; reg < program.outputCount; ++reg) {
        const RegisterDeclaration& output = program.outputs[reg];
        if (output.declared && written[reg] != output.mask) return general;
        if (output.systemValue == kSivPosition) shape.positionOutput = int(reg);
    }
    shape.kind = VertexProgramKind::PassThrough;
    return shape;
}

PixelProgramShape AnalyzePixelProgram(const Program& program) {
    PixelProgramShape shape;
    if (program.stage != ShaderStage::Pixel || program.instructions.size() != 2 ||
        program.instructions[1].opcode != kOpRet || program.outputCount != 1) {
        return shape;
    }
    const Instruction& sample = program.instructions[0];
    const Operand& address = sample.sources[0];
    const Operand& resource = sample.sources[1];
    if (sample.opcode != kOpSample || sample.saturate || sample.destination.file != RegisterFile::Output ||
        sample.destination.index != 0 || sample.destination.writeMask != 0xF || program.outputs[0].mask != 0xF ||
        address.file != RegisterFile::Input || address.modifier != kModifierNone) {
        return shape;
    }
    for (int c = 0; c < 4; ++c) {
        if (resource.swizzle[c] != c) return shape;
    }
    shape.kind = PixelProgramKind::SingleSample;
    shape.textureSlot = resource.index;
    shape.samplerSlot = sample.sources[2].index;
    shape.inputRegister = address.index;
    shape.uComponent = address.swizzle[0];
    shape.vComponent = address.swizzle[1];
    shape.interpolation = program.inputs[address.index].interpolation;
    return shape;
}

}  // namespace platform::shader
