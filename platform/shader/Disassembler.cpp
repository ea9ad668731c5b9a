#include "shader/Disassembler.h"

#include <cstdio>

namespace platform::shader {
namespace {

using namespace dxbc;

const char* Mnemonic(Opcode opcode) {
    switch (opcode) {
    case kOpAdd: return "add";
    case kOpDiv: return "div";
    case kOpDp2: return "dp2";
    case kOpDp3: return "dp3";
    case kOpDp4: return "dp4";
    case kOpMad: return "mad";
    case kOpMin: return "min";
    case kOpMax: return "max";
    case kOpMov: return "mov";
    case kOpMul: return "mul";
    case kOpRet: return "ret";
    case kOpSample: return "sample";
    default: return "?";
    }
}

char Prefix(RegisterFile file) {
    switch (file) {
    case RegisterFile::Temp: return 'r';
    case RegisterFile::Input: return 'v';
    case RegisterFile::Output: return 'o';
    case RegisterFile::Resource: return 't';
    case RegisterFile::Sampler: return 's';
    case RegisterFile::Immediate: return 'l';
    }
    return '?';
}

std::string Mask(uint8_t mask) {
    std::string text = ".";
    for (int c = 0; c < 4; ++c) {
        if (mask >> c & 1) text += "xyzw"[c];
    }
    return text;
}

std::string Register(RegisterFile file, uint32_t index) { return Prefix(file) + std::to_string(index); }

std::string Source(const Operand& operand) {
    if (operand.file == RegisterFile::Immediate) {
        std::string text = "l(";
        for (int c = 0; c < 4; ++c) {
            char number[32];
            std::snprintf(number, sizeof number, "%g", double(operand.immediate[c]));
            text += (c ? ", " : "") + std::string(number);
        }
        return text + ")";
    }
    std::string text = Register(operand.file, operand.index);
    if (operand.file != RegisterFile::Sampler) {
        text += '.';
        for (uint8_t lane : operand.swizzle) text += "xyzw"[lane];
    }
    switch (operand.modifier) {
    case kModifierNeg: return "-" + text;
    case kModifierAbs: return "|" + text + "|";
    case kModifierAbsNeg: return "-|" + text + "|";
    default: return text;
    }
}

const char* InterpolationName(Interpolation mode) {
    switch (mode) {
    case kInterpolationConstant: return "constant";
    case kInterpolationLinear: return "linear";
    case kInterpolationLinearCentroid: return "linear centroid";
    case kInterpolationLinearNoPerspective: return "linear noperspective";
    default: return "";
    }
}

}  // namespace

std::string Disassemble(const Program& program) {
    const bool pixel = program.stage == ShaderStage::Pixel;
    std::string text = std::string(pixel ? "ps_" : "vs_") + std::to_string(program.versionMajor) + "_" +
                       std::to_string(program.versionMinor) + "\n";
    if (program.globalFlags & kGlobalFlagRefactoringAllowed) text += "dcl_globalFlags refactoringAllowed\n";
    for (uint32_t slot : program.samplerSlots) text += "dcl_sampler s" + std::to_string(slot) + ", mode_default\n";
    for (uint32_t slot : program.textureSlots) {
        text += "dcl_resource_texture2d (float,float,float,float) t" + std::to_string(slot) + "\n";
    }
    for (uint32_t reg = 0; reg < program.inputCount; ++reg) {
        const RegisterDeclaration& input = program.inputs[reg];
        if (!input.declared) continue;
        const std::string name = Register(RegisterFile::Input, reg) + Mask(input.mask);
        if (!pixel) {
            text += "dcl_input " + name + "\n";
        } else if (input.systemValue == kSivPosition) {
            text += std::string("dcl_input_ps_siv ") + InterpolationName(input.interpolation) + " " + name + ", position\n";
        } else {
            text += std::string("dcl_input_ps ") + InterpolationName(input.interpolation) + " " + name + "\n";
        }
    }
    for (uint32_t reg = 0; reg < program.outputCount; ++reg) {
        const RegisterDeclaration& output = program.outputs[reg];
        if (!output.declared) continue;
        const std::string name = Register(RegisterFile::Output, reg) + Mask(output.mask);
        text += output.systemValue == kSivPosition ? "dcl_output_siv " + name + ", position\n" : "dcl_output " + name + "\n";
    }
    if (program.tempCount) text += "dcl_temps " + std::to_string(program.tempCount) + "\n";
    for (const Instruction& instruction : program.instructions) {
        text += Mnemonic(instruction.opcode);
        if (instruction.saturate) text += "_sat";
        if (instruction.opcode != kOpRet) {
            // Appended piece by piece: GCC 12 at -O3 warns falsely (restrict) about "text" + std::string&&.
            text += ' ';
            text += Register(instruction.destination.file, instruction.destination.index);
            text += Mask(instruction.destination.writeMask);
            for (uint8_t i = 0; i < instruction.sourceCount; ++i) {
                text += ", ";
                text += Source(instruction.sources[i]);
            }
        }
        text += "\n";
    }
    return text;
}

}  // namespace platform::shader
