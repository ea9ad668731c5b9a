// Decoding of the shader-model-4 token stream into Program. Each instruction
// is checked against the exact operand shapes the interpreter runs; anything
// else is refused here so that nothing ever runs wrongly.
#include <algorithm>
#include <bit>

#include "shader/ByteReader.h"
#include "shader/Bytecode.h"

namespace platform::shader {
namespace {

using namespace dxbc;

enum class Role : uint8_t { Destination, Source, Resource, Sampler, Declared };

class Decoder {
public:
    Decoder(const uint8_t* tokens, size_t size, Program& program) : reader_(tokens, size), program_(program) {}

    LoadStatus Run();

private:
    // Words [at_, end_) belong to the instruction being decoded.
    bool Next(uint32_t& token) {
        if (at_ >= end_) return false;
        reader_.Word(size_t(at_) * 4, token);
        ++at_;
        return true;
    }

    LoadStatus Declaration(Opcode opcode, uint32_t controls);
    LoadStatus Instruction(Opcode opcode, uint32_t controls);
    LoadStatus ReadOperand(Role role, Operand& operand);
    LoadStatus CheckRegister(const Operand& operand) const;
    LoadStatus CheckInputComponents(const platform::shader::Instruction& instruction) const;
    LoadStatus DeclareRegister(Operand& operand, uint32_t systemValue, Interpolation interpolation);

    ByteReader reader_;
    Program& program_;
    uint32_t at_ = 0;
    uint32_t end_ = 0;
};

LoadStatus Decoder::ReadOperand(Role role, Operand& operand) {
    uint32_t token = 0;
    if (!Next(token)) return LoadStatus::Malformed;
    operand = Operand{};
    if (token & kOperandExtended) {
        uint32_t extended = 0;
        if (!Next(extended)) return LoadStatus::Malformed;
        if ((extended & 0x3F) != kExtendedOperandModifier || (extended & kOperandExtended) || (extended >> 14) != 0 ||
            role != Role::Source) {
            return LoadStatus::Unsupported;
        }
        operand.modifier = SourceModifier((extended >> 6) & 0xFF);
        if (operand.modifier > kModifierAbsNeg) return LoadStatus::Malformed;
    }

    const uint32_t type = OperandTypeOf(token);
    const uint32_t count = OperandComponentCount(token);
    const uint32_t dimension = OperandIndexDimension(token);
    switch (type) {
    case kOperandTemp: operand.file = RegisterFile::Temp; break;
    case kOperandInput: operand.file = RegisterFile::Input; break;
    case kOperandOutput: operand.file = RegisterFile::Output; break;
    case kOperandImmediate32: operand.file = RegisterFile::Immediate; break;
    case kOperandResource: operand.file = RegisterFile::Resource; break;
    case kOperandSampler: operand.file = RegisterFile::Sampler; break;
    default: return LoadStatus::Unsupported;
    }

    if (count == kComponents4) {
        const uint32_t bits = OperandSelectionBits(token);
        switch (OperandSelection(token)) {
        case kSelectMask:
            operand.writeMask = uint8_t(bits & 0xF);
            if ((bits >> 4) != 0) return LoadStatus::Malformed;
            break;
        case kSelectSwizzle:
            for (int c = 0; c < 4; ++c) operand.swizzle[c] = uint8_t((bits >> (2 * c)) & 3);
            break;
        case kSelectOne:
            if ((bits >> 2) != 0) return LoadStatus::Malformed;
            operand.swizzle.fill(uint8_t(bits & 3));
            break;
        default: return LoadStatus::Malformed;
        }
    } else if ((token >> 2 & 0x3FF) != 0) {
        return LoadStatus::Malformed;  // selection bits without four components
    }

    if (operand.file == RegisterFile::Immediate) {
        if (dimension != 0 || (count != kComponents1 && count != kComponents4) ||
            (count == kComponents4 && OperandSelection(token) != kSelectMask) || role != Role::Source) {
            return role == Role::Source ? LoadStatus::Malformed : LoadStatus::Unsupported;
        }
        // Immediates are read whole; a one-component immediate feeds every lane.
        const int words = count == kComponents1 ? 1 : 4;
        for (int c = 0; c < words; ++c) {
            uint32_t bits = 0;
            if (!Next(bits)) return LoadStatus::Malformed;
            operand.immediate[c] = std::bit_cast<float>(bits);
        }
        if (words == 1) operand.immediate.fill(operand.immediate[0]);
        operand.writeMask = 0;
        operand.swizzle = {0, 1, 2, 3};
        return LoadStatus::Ok;
    }

    if (dimension != 1) return LoadStatus::Unsupported;
    if (OperandIndexRepresentation(token, 0) != kIndexImmediate32 || OperandIndexRepresentation(token, 1) != 0 ||
        OperandIndexRepresentation(token, 2) != 0) {
        return LoadStatus::Unsupported;
    }
    if (!Next(operand.index)) return LoadStatus::Malformed;

    switch (role) {
    case Role::Destination:
        if (count != kComponents4 || OperandSelection(token) != kSelectMask || operand.writeMask == 0) {
            return LoadStatus::Unsupported;
        }
        if (operand.file != RegisterFile::Temp && operand.file != RegisterFile::Output) return LoadStatus::Malformed;
        break;
    case Role::Source:
        if (count != kComponents4 || OperandSelection(token) == kSelectMask) return LoadStatus::Unsupported;
        if (operand.file != RegisterFile::Temp && operand.file != RegisterFile::Input) return LoadStatus::Malformed;
        break;
    case Role::Resource:
        if (operand.file != RegisterFile::Resource || count != kComponents4 ||
            OperandSelection(token) != kSelectSwizzle) {
            return LoadStatus::Malformed;
        }
        break;
    case Role::Sampler:
        if (operand.file != RegisterFile::Sampler || count != kComponents0) return LoadStatus::Malformed;
        break;
    case Role::Declared:
        if (count == kComponents4 && OperandSelection(token) != kSelectMask) return LoadStatus::Malformed;
        break;
    }
    return role == Role::Declared ? LoadStatus::Ok : CheckRegister(operand);
}

// Every register an instruction names must have been declared.
LoadStatus Decoder::CheckRegister(const Operand& operand) const {
    auto declaredSlot = [](const std::vector<uint32_t>& slots, uint32_t slot) {
        return std::find(slots.begin(), slots.end(), slot) != slots.end();
    };
    switch (operand.file) {
    case RegisterFile::Temp: return operand.index < program_.tempCount ? LoadStatus::Ok : LoadStatus::Malformed;
    case RegisterFile::Input:
        return operand.index < kMaxInputRegisters && program_.inputs[operand.index].declared ? LoadStatus::Ok
                                                                                             : LoadStatus::Malformed;
    case RegisterFile::Output:
        return operand.index < kMaxOutputRegisters && program_.outputs[operand.index].declared &&
                       (operand.writeMask & ~program_.outputs[operand.index].mask) == 0
                   ? LoadStatus::Ok
                   : LoadStatus::Malformed;
    case RegisterFile::Resource:
        return declaredSlot(program_.textureSlots, operand.index) ? LoadStatus::Ok : LoadStatus::Malformed;
    case RegisterFile::Sampler:
        return declaredSlot(program_.samplerSlots, operand.index) ? LoadStatus::Ok : LoadStatus::Malformed;
    case RegisterFile::Immediate: return LoadStatus::Ok;
    }
    return LoadStatus::Malformed;
}

// Reading input components that were not declared is refused: the device
// supplies only declared ones. Only the lanes an instruction uses count, so
// padded swizzles such as .xyxx stay valid.
LoadStatus Decoder::CheckInputComponents(const platform::shader::Instruction& instruction) const {
    for (uint8_t i = 0; i < instruction.sourceCount; ++i) {
        const Operand& source = instruction.sources[i];
        if (source.file != RegisterFile::Input) continue;
        uint8_t lanes = instruction.destination.writeMask;
        switch (instruction.opcode) {
        case kOpDp2: lanes = 0x3; break;
        case kOpDp3: lanes = 0x7; break;
        case kOpDp4: lanes = 0xF; break;
        case kOpSample: lanes = i == 0 ? 0x3 : 0; break;
        default: break;
        }
        const uint8_t declared = program_.inputs[source.index].mask;
        for (int c = 0; c < 4; ++c) {
            if ((lanes >> c & 1) && !(declared >> source.swizzle[c] & 1)) return LoadStatus::Unsupported;
        }
    }
    return LoadStatus::Ok;
}

LoadStatus Decoder::DeclareRegister(Operand& operand, uint32_t systemValue, Interpolation interpolation) {
    const bool input = operand.file == RegisterFile::Input;
    if (!input && operand.file != RegisterFile::Output) return LoadStatus::Malformed;
    if (operand.writeMask == 0) return LoadStatus::Malformed;
    const uint32_t limit = input ? kMaxInputRegisters : kMaxOutputRegisters;
    if (operand.index >= limit) return LoadStatus::Unsupported;
    RegisterDeclaration& slot = input ? program_.inputs[operand.index] : program_.outputs[operand.index];
    if (slot.mask & operand.writeMask) return LoadStatus::Malformed;
    // A packed register may be declared in parts; the parts must agree.
    if (slot.declared && (slot.systemValue != systemValue || slot.interpolation != interpolation)) {
        return LoadStatus::Unsupported;
    }
    slot.declared = true;
    slot.mask |= operand.writeMask;
    slot.systemValue = systemValue;
    slot.interpolation = interpolation;
    uint32_t& count = input ? program_.inputCount : program_.outputCount;
    count = std::max(count, operand.index + 1);
    return LoadStatus::Ok;
}

LoadStatus Decoder::Declaration(Opcode opcode, uint32_t controls) {
    const bool pixel = program_.stage == ShaderStage::Pixel;
    Operand operand;
    LoadStatus status = LoadStatus::Ok;
    switch (opcode) {
    case kOpDclGlobalFlags:
        if (controls & ~kGlobalFlagRefactoringAllowed) return LoadStatus::Unsupported;
        program_.globalFlags = controls;
        return LoadStatus::Ok;
    case kOpDclTemps: {
        uint32_t count = 0;
        if (controls != 0 || !Next(count)) return LoadStatus::Malformed;
        if (count > kMaxTemps) return LoadStatus::Unsupported;
        program_.tempCount = count;
        return LoadStatus::Ok;
    }
    case kOpDclSampler:
        if (controls != kSamplerModeDefault) return LoadStatus::Unsupported;
        if ((status = ReadOperand(Role::Declared, operand)) != LoadStatus::Ok) return status;
        if (operand.file != RegisterFile::Sampler) return LoadStatus::Malformed;
        if (operand.index >= kMaxSamplerSlots) return LoadStatus::Unsupported;
        program_.samplerSlots.push_back(operand.index);
        return LoadStatus::Ok;
    case kOpDclResource: {
        uint32_t returnType = 0;
        if ((controls & 0x1F) != kResourceDimensionTexture2D || (controls >> 5) != 0) return LoadStatus::Unsupported;
        if ((status = ReadOperand(Role::Declared, operand)) != LoadStatus::Ok) return status;
        if (operand.file != RegisterFile::Resource || !Next(returnType)) return LoadStatus::Malformed;
        if (returnType != kReturnTypeTokenFloat4 || operand.index >= kMaxTextureSlots) return LoadStatus::Unsupported;
        program_.textureSlots.push_back(operand.index);
        return LoadStatus::Ok;
    }
    case kOpDclInput:
        if (pixel || controls != 0) return LoadStatus::Unsupported;
        if ((status = ReadOperand(Role::Declared, operand)) != LoadStatus::Ok) return status;
        if (operand.file != RegisterFile::Input) return LoadStatus::Malformed;
        return DeclareRegister(operand, 0, kInterpolationUndefined);
    case kOpDclInputPs:
    case kOpDclInputPsSiv: {
        const Interpolation mode = Interpolation(controls & 0xF);
        if (!pixel || (controls >> 4) != 0 || mode < kInterpolationConstant ||
            mode > kInterpolationLinearNoPerspective) {
            return LoadStatus::Unsupported;
        }
        if ((status = ReadOperand(Role::Declared, operand)) != LoadStatus::Ok) return status;
        if (operand.file != RegisterFile::Input) return LoadStatus::Malformed;
        uint32_t name = 0;
        if (opcode == kOpDclInputPsSiv) {
            if (!Next(name)) return LoadStatus::Malformed;
            if (name != kSivPosition) return LoadStatus::Unsupported;
        }
        return DeclareRegister(operand, name, mode);
    }
    case kOpDclOutput:
    case kOpDclOutputSiv: {
        if (controls != 0) return LoadStatus::Unsupported;
        if ((status = ReadOperand(Role::Declared, operand)) != LoadStatus::Ok) return status;
        if (operand.file != RegisterFile::Output) return LoadStatus::Malformed;
        uint32_t name = 0;
        if (opcode == kOpDclOutputSiv) {
            if (!Next(name)) return LoadStatus::Malformed;
            if (pixel || name != kSivPosition) return LoadStatus::Unsupported;
        }
        return DeclareRegister(operand, name, kInterpolationUndefined);
    }
    default: return LoadStatus::Unsupported;
    }
}

LoadStatus Decoder::Instruction(Opcode opcode, uint32_t controls) {
    struct Shape {
        Opcode opcode;
        uint8_t sources;
        bool saturate;
    };
    static constexpr Shape kShapes[] = {
        {kOpMov, 1, true}, {kOpAdd, 2, true}, {kOpMul, 2, true}, {kOpDiv, 2, true}, {kOpMin, 2, true},
        {kOpMax, 2, true}, {kOpDp2, 2, true}, {kOpDp3, 2, true}, {kOpDp4, 2, true}, {kOpMad, 3, true},
        {kOpSample, 3, false}, {kOpRet, 0, false},
    };
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes) {
        if (s.opcode == opcode) shape = &s;
    }
    if (shape == nullptr) return LoadStatus::Unsupported;
    const uint32_t saturateControl = kSaturateBit >> kOpcodeControlShift;
    if ((controls & ~(shape->saturate ? saturateControl : 0)) != 0) return LoadStatus::Unsupported;
    if (opcode == kOpSample && program_.stage != ShaderStage::Pixel) return LoadStatus::Unsupported;

    platform::shader::Instruction instruction;
    instruction.opcode = opcode;
    instruction.saturate = (controls & saturateControl) != 0;
    instruction.sourceCount = shape->sources;
    LoadStatus status = LoadStatus::Ok;
    if (opcode != kOpRet && (status = ReadOperand(Role::Destination, instruction.destination)) != LoadStatus::Ok) {
        return status;
    }
    if (opcode == kOpSample) {
        if ((status = ReadOperand(Role::Source, instruction.sources[0])) != LoadStatus::Ok ||
            (status = ReadOperand(Role::Resource, instruction.sources[1])) != LoadStatus::Ok ||
            (status = ReadOperand(Role::Sampler, instruction.sources[2])) != LoadStatus::Ok) {
            return status;
        }
    } else {
        for (uint8_t i = 0; i < shape->sources; ++i) {
            if ((status = ReadOperand(Role::Source, instruction.sources[i])) != LoadStatus::Ok) return status;
        }
    }
    if ((status = CheckInputComponents(instruction)) != LoadStatus::Ok) return status;
    program_.instructions.push_back(instruction);
    return LoadStatus::Ok;
}

LoadStatus Decoder::Run() {
    program_ = Program{};
    uint32_t version = 0, length = 0;
    if (reader_.Size() % 4 != 0 || !reader_.Word(0, version) || !reader_.Word(4, length)) return LoadStatus::Malformed;
    if (length < 2 || uint64_t(length) * 4 > reader_.Size()) return LoadStatus::Malformed;
    switch (VersionProgramType(version)) {
    case kProgramPixel: program_.stage = ShaderStage::Pixel; break;
    case kProgramVertex: program_.stage = ShaderStage::Vertex; break;
    default: return LoadStatus::Unsupported;
    }
    program_.versionMajor = VersionMajor(version);
    program_.versionMinor = VersionMinor(version);
    if ((version & 0xFF00) != 0 || program_.versionMajor != 4 || program_.versionMinor > 1) {
        return LoadStatus::Unsupported;
    }

    bool inCode = false;
    bool returned = false;
    uint32_t position = 2;
    while (position < length) {
        if (returned) return LoadStatus::Unsupported;  // subroutines after the main ret
        uint32_t token = 0;
        reader_.Word(size_t(position) * 4, token);
        const uint32_t size = TokenLength(token);
        if (size == 0 || size > length - position) return LoadStatus::Malformed;
        if (token & kOpcodeExtended) return LoadStatus::Unsupported;
        at_ = position + 1;
        end_ = position + size;
        const Opcode opcode = TokenOpcode(token);
        const bool declaration = opcode >= kOpDclResource && opcode <= kOpDclGlobalFlags;
        if (declaration && inCode) return LoadStatus::Malformed;
        inCode = inCode || !declaration;
        const LoadStatus status =
            declaration ? Declaration(opcode, TokenControls(token)) : Instruction(opcode, TokenControls(token));
        if (status != LoadStatus::Ok) return status;
        if (at_ != end_) return LoadStatus::Malformed;  // length disagrees with the operands
        returned = opcode == kOpRet;
        position += size;
    }
    return returned ? LoadStatus::Ok : LoadStatus::Malformed;
}

}  // namespace

LoadStatus DecodeProgram(const uint8_t* tokens, size_t size, Program& program) {
    return Decoder(tokens, size, program).Run();
}

}  // namespace platform::shader
