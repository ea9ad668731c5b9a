#include "Level9Writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include "shader/Level9Format.h"

namespace shaderc {
namespace {

using platform::shader::Instruction;
using platform::shader::Operand;
using platform::shader::RegisterFile;
using namespace platform::shader::level9;
namespace dxbc = platform::shader::dxbc;

uint32_t SwizzleBits(const std::array<uint8_t, 4>& swizzle) {
    return uint32_t(swizzle[0]) | uint32_t(swizzle[1]) << 2 | uint32_t(swizzle[2]) << 4 | uint32_t(swizzle[3]) << 6;
}

uint32_t Replicate(uint8_t lane) { return lane * 0x55u; }

// Register mapping: shader model 4 temporaries keep their numbers; every
// output is built in a temporary of its own ("shadow") and moved to the
// shader model 2 output at the end, because ps_2_0 writes oC0 only whole and
// the vertex position still takes the runtime's half-pixel offset; two
// scratch temporaries serve the instructions that take several steps.
// Non-position inputs and outputs are texture coordinates numbered in
// register order, so both stages number the same element alike.
class Translator {
public:
    Translator(const CompiledShader& shader, const std::string& entryName, SourceLocation where)
        : shader_(shader), program_(shader.program), entryName_(entryName), where_(where),
          pixel_(shader.profile.stage == Stage::Pixel) {}

    std::vector<uint8_t> Run();

private:
    [[noreturn]] void Refuse(const std::string& why) const {
        throw CompileError(where_, "'" + entryName_ + "' cannot be expressed in " + shader_.profile.name + ": " + why);
    }
    [[noreturn]] void ExceedsLimits(const std::string& counts) const {
        throw CompileError(where_, "'" + entryName_ + "' exceeds the limits of " + shader_.profile.name + " (" +
                                       counts + ")");
    }

    void MapRegisters();
    uint32_t ConstantFor(const platform::shader::Float4& value);
    uint32_t SamplerFor(uint32_t textureSlot, uint32_t samplerSlot);
    uint32_t Source(const Operand& operand, uint32_t swizzle);
    uint32_t Source(const Operand& operand) { return Source(operand, SwizzleBits(operand.swizzle)); }
    uint32_t Destination(const Operand& operand) const;
    uint32_t Scratch(int which, uint32_t mask) const {
        return MakeDestination(kRegisterTemp, scratch_ + uint32_t(which), mask);
    }
    uint32_t ScratchSource(int which, uint32_t swizzle = kIdentitySwizzle) const {
        return MakeSource(kRegisterTemp, scratch_ + uint32_t(which), swizzle);
    }

    void Emit(Opcode opcode, uint32_t destination, std::initializer_list<uint32_t> sources);
    // `opcode destination, sources...` with the instruction's saturation.
    void EmitResult(Opcode opcode, const Operand& destination, bool saturate, std::initializer_list<uint32_t> sources);
    void Translate(const Instruction& instruction);
    void Sample(const Instruction& instruction);
    void WriteOutputs();
    void Declarations();
    void CheckLimits() const;
    std::vector<uint8_t> Assemble() const;

    const CompiledShader& shader_;
    const platform::shader::Program& program_;
    const std::string& entryName_;
    SourceLocation where_;
    bool pixel_;

    std::array<int, platform::shader::kMaxInputRegisters> inputTexCoord_{};
    std::array<int, platform::shader::kMaxOutputRegisters> outputTexCoord_{};
    std::array<uint32_t, platform::shader::kMaxOutputRegisters> shadow_{};
    uint32_t scratch_ = 0;
    uint32_t tempCount_ = 0;
    uint32_t firstConstant_ = 0;  // vertex: c0 is the runtime's position offset
    std::vector<platform::shader::Float4> constants_;
    // The sampler slot each texture is sampled with; sN stands for texture N.
    std::array<int, kMaxSamplers> samplerOfTexture_{};
    std::vector<uint32_t> declarations_;
    std::vector<uint32_t> code_;
    uint32_t arithmetic_ = 0;
    uint32_t textureReads_ = 0;
};

void Translator::MapRegisters() {
    const auto rank = [](const platform::shader::Signature& signature, auto& table) {
        table.fill(-1);
        std::vector<uint32_t> registers;
        for (const auto& element : signature) {
            if (element.systemValue != dxbc::kSystemValueNone) continue;
            if (std::find(registers.begin(), registers.end(), element.registerIndex) == registers.end()) {
                registers.push_back(element.registerIndex);
            }
        }
        std::sort(registers.begin(), registers.end());
        for (size_t i = 0; i < registers.size(); ++i) {
            if (registers[i] < table.size()) table[registers[i]] = int(i);
        }
        return registers.size();
    };
    if (rank(shader_.inputs, inputTexCoord_) > kMaxTexCoords && pixel_) {
        ExceedsLimits("more than 8 texture coordinates");
    }
    if (rank(shader_.outputs, outputTexCoord_) > kMaxTexCoords && !pixel_) {
        ExceedsLimits("more than 8 texture coordinates");
    }

    tempCount_ = program_.tempCount;
    for (uint32_t reg = 0; reg < program_.outputCount; ++reg) {
        if (program_.outputs[reg].declared) shadow_[reg] = tempCount_++;
    }
    scratch_ = tempCount_;
    tempCount_ += 2;
    firstConstant_ = pixel_ ? 0 : 1;
    samplerOfTexture_.fill(-1);
}

uint32_t Translator::ConstantFor(const platform::shader::Float4& value) {
    const auto same = [&](const platform::shader::Float4& other) {
        for (int i = 0; i < 4; ++i) {
            if (std::bit_cast<uint32_t>(value[i]) != std::bit_cast<uint32_t>(other[i])) return false;
        }
        return true;
    };
    const auto known = std::find_if(constants_.begin(), constants_.end(), same);
    if (known != constants_.end()) return firstConstant_ + uint32_t(known - constants_.begin());
    constants_.push_back(value);
    return firstConstant_ + uint32_t(constants_.size() - 1);
}

// Shader model 2 has one register for a texture and its sampler. It takes
// the texture's number, which runtimes that ignore the sampler table assume.
uint32_t Translator::SamplerFor(uint32_t textureSlot, uint32_t samplerSlot) {
    if (textureSlot >= kMaxSamplers) ExceedsLimits("texture t" + std::to_string(textureSlot) + ", at most t15");
    if (samplerSlot >= kMaxSamplers) ExceedsLimits("sampler s" + std::to_string(samplerSlot) + ", at most s15");
    int& sampler = samplerOfTexture_[textureSlot];
    if (sampler >= 0 && sampler != int(samplerSlot)) Refuse("a texture sampled with two samplers");
    sampler = int(samplerSlot);
    return textureSlot;
}

uint32_t Translator::Source(const Operand& operand, uint32_t swizzle) {
    const SourceModifier modifier = operand.modifier == dxbc::kModifierNeg ? kSourceNegate : kSourceNone;
    if (operand.modifier != dxbc::kModifierNone && operand.modifier != dxbc::kModifierNeg) {
        Refuse("an absolute-value operand");
    }
    switch (operand.file) {
    case RegisterFile::Temp: return MakeSource(kRegisterTemp, operand.index, swizzle, modifier);
    case RegisterFile::Input:
        if (!pixel_) return MakeSource(kRegisterInput, operand.index, swizzle, modifier);
        if (inputTexCoord_[operand.index] < 0) Refuse("SV_POSITION is read");
        return MakeSource(kRegisterTexture, uint32_t(inputTexCoord_[operand.index]), swizzle, modifier);
    case RegisterFile::Immediate: {
        platform::shader::Float4 value = operand.immediate;
        if (modifier == kSourceNegate) {
            for (float& lane : value) lane = -lane;
        }
        return MakeSource(kRegisterConst, ConstantFor(value), swizzle);
    }
    default: Refuse("an operand that is neither a register nor a constant");
    }
}

uint32_t Translator::Destination(const Operand& operand) const {
    switch (operand.file) {
    case RegisterFile::Temp: return MakeDestination(kRegisterTemp, operand.index, operand.writeMask);
    case RegisterFile::Output: return MakeDestination(kRegisterTemp, shadow_[operand.index], operand.writeMask);
    default: Refuse("a result that goes to neither a temporary nor an output");
    }
}

void Translator::Emit(Opcode opcode, uint32_t destination, std::initializer_list<uint32_t> sources) {
    code_.push_back(MakeInstructionToken(opcode, 1 + uint32_t(sources.size())));
    code_.push_back(destination);
    code_.insert(code_.end(), sources);
    ++(opcode == kOpTexld ? textureReads_ : arithmetic_);
}

void Translator::EmitResult(Opcode opcode, const Operand& destination, bool saturate,
                            std::initializer_list<uint32_t> sources) {
    const uint32_t target = Destination(destination);
    if (!saturate || pixel_) {
        Emit(opcode, saturate ? target | kSaturate : target, sources);
        return;
    }
    // vs_2_0 has no saturation: clamp with max and min.
    const uint32_t zero = MakeSource(kRegisterConst, ConstantFor({0.0f, 0.0f, 0.0f, 0.0f}));
    const uint32_t one = MakeSource(kRegisterConst, ConstantFor({1.0f, 1.0f, 1.0f, 1.0f}));
    Emit(opcode, Scratch(0, destination.writeMask), sources);
    Emit(kOpMax, Scratch(0, destination.writeMask), {ScratchSource(0), zero});
    Emit(kOpMin, target, {ScratchSource(0), one});
}

void Translator::Sample(const Instruction& instruction) {
    const Operand& address = instruction.sources[0];
    const Operand& resource = instruction.sources[1];
    const uint32_t sampler = SamplerFor(resource.index, instruction.sources[2].index);
    // A texture coordinate input is read directly when its first two lanes
    // are the address; anything else is gathered into a scratch register.
    uint32_t coordinate = 0;
    if (pixel_ && address.file == RegisterFile::Input && address.modifier == dxbc::kModifierNone &&
        address.swizzle[0] == 0 && address.swizzle[1] == 1) {
        coordinate = Source(address, kIdentitySwizzle);
    } else {
        Emit(kOpMov, Scratch(1, 0xF), {Source(address)});
        coordinate = ScratchSource(1);
    }
    const uint32_t samplerToken = MakeSource(kRegisterSampler, sampler);
    const bool direct = instruction.destination.writeMask == 0xF && !instruction.saturate &&
                        SwizzleBits(resource.swizzle) == kIdentitySwizzle;
    if (direct) {
        Emit(kOpTexld, Destination(instruction.destination), {coordinate, samplerToken});
        return;
    }
    Emit(kOpTexld, Scratch(0, 0xF), {coordinate, samplerToken});
    EmitResult(kOpMov, instruction.destination, instruction.saturate,
               {ScratchSource(0, SwizzleBits(resource.swizzle))});
}

void Translator::Translate(const Instruction& instruction) {
    const Operand& destination = instruction.destination;
    const auto& sources = instruction.sources;
    const bool saturate = instruction.saturate;
    switch (instruction.opcode) {
    case dxbc::kOpMov: EmitResult(kOpMov, destination, saturate, {Source(sources[0])}); return;
    case dxbc::kOpAdd: EmitResult(kOpAdd, destination, saturate, {Source(sources[0]), Source(sources[1])}); return;
    case dxbc::kOpMul: EmitResult(kOpMul, destination, saturate, {Source(sources[0]), Source(sources[1])}); return;
    case dxbc::kOpMin: EmitResult(kOpMin, destination, saturate, {Source(sources[0]), Source(sources[1])}); return;
    case dxbc::kOpMax: EmitResult(kOpMax, destination, saturate, {Source(sources[0]), Source(sources[1])}); return;
    case dxbc::kOpDp3: EmitResult(kOpDp3, destination, saturate, {Source(sources[0]), Source(sources[1])}); return;
    case dxbc::kOpDp4: EmitResult(kOpDp4, destination, saturate, {Source(sources[0]), Source(sources[1])}); return;
    case dxbc::kOpMad:
        EmitResult(kOpMad, destination, saturate, {Source(sources[0]), Source(sources[1]), Source(sources[2])});
        return;
    case dxbc::kOpDp2:
        // Neither vs_2_0 nor ps_2_0 has a two-lane dot product.
        Emit(kOpMul, Scratch(0, 0x3), {Source(sources[0]), Source(sources[1])});
        EmitResult(kOpAdd, destination, saturate, {ScratchSource(0, Replicate(0)), ScratchSource(0, Replicate(1))});
        return;
    case dxbc::kOpDiv:
        // a / b as a * (1 / b), one reciprocal per lane written.
        for (uint8_t lane = 0; lane < 4; ++lane) {
            if (!(destination.writeMask >> lane & 1)) continue;
            Emit(kOpRcp, Scratch(0, 1u << lane), {Source(sources[1], Replicate(sources[1].swizzle[lane]))});
        }
        EmitResult(kOpMul, destination, saturate, {Source(sources[0]), ScratchSource(0)});
        return;
    case dxbc::kOpSample: Sample(instruction); return;
    case dxbc::kOpRet: return;
    default: Refuse("an instruction without a shader model 2 form");
    }
}

void Translator::WriteOutputs() {
    for (uint32_t reg = 0; reg < program_.outputCount; ++reg) {
        const auto& output = program_.outputs[reg];
        if (!output.declared) continue;
        const uint32_t shadow = MakeSource(kRegisterTemp, shadow_[reg]);
        if (pixel_) {
            if (reg != 0) Refuse("more than one render target");
            Emit(kOpMov, MakeDestination(kRegisterColorOut, 0, 0xF), {shadow});
        } else if (output.systemValue == dxbc::kSivPosition) {
            // xy + w * (the runtime's half-pixel offset in c0).
            Emit(kOpMad, MakeDestination(kRegisterRastOut, kRastOutPosition, 0x3),
                 {MakeSource(kRegisterTemp, shadow_[reg], Replicate(3)), MakeSource(kRegisterConst, 0), shadow});
            Emit(kOpMov, MakeDestination(kRegisterRastOut, kRastOutPosition, 0xC), {shadow});
        } else {
            Emit(kOpMov, MakeDestination(kRegisterTexCoordOut, uint32_t(outputTexCoord_[reg]), output.mask), {shadow});
        }
    }
}

void Translator::Declarations() {
    for (size_t i = 0; i < constants_.size(); ++i) {
        declarations_.push_back(MakeInstructionToken(kOpDef, 5));
        declarations_.push_back(MakeDestination(kRegisterConst, firstConstant_ + uint32_t(i), 0xF));
        for (float lane : constants_[i]) declarations_.push_back(std::bit_cast<uint32_t>(lane));
    }
    for (uint32_t reg = 0; reg < program_.inputCount; ++reg) {
        const auto& input = program_.inputs[reg];
        if (!input.declared) continue;
        declarations_.push_back(MakeInstructionToken(kOpDcl, 2));
        if (pixel_) {
            declarations_.push_back(kParameterBit);
            declarations_.push_back(MakeDestination(kRegisterTexture, uint32_t(inputTexCoord_[reg]), input.mask));
        } else {
            if (reg >= kMaxVertexInputs) ExceedsLimits("more than 16 vertex inputs");
            declarations_.push_back(MakeUsageDeclaration(kUsageTexcoord, reg));
            declarations_.push_back(MakeDestination(kRegisterInput, reg, 0xF));
        }
    }
    for (uint32_t texture = 0; texture < kMaxSamplers; ++texture) {
        if (samplerOfTexture_[texture] < 0) continue;
        declarations_.push_back(MakeInstructionToken(kOpDcl, 2));
        declarations_.push_back(MakeSamplerDeclaration(kSamplerTexture2D));
        declarations_.push_back(MakeDestination(kRegisterSampler, texture, 0xF));
    }
}

void Translator::CheckLimits() const {
    if (tempCount_ > kMaxTemps) {
        ExceedsLimits(std::to_string(tempCount_) + " temporaries, at most " + std::to_string(kMaxTemps));
    }
    const size_t constantLimit = pixel_ ? kMaxPixelConstants : kMaxVertexConstants;
    if (firstConstant_ + constants_.size() > constantLimit) {
        ExceedsLimits(std::to_string(firstConstant_ + constants_.size()) + " constants, at most " +
                      std::to_string(constantLimit));
    }
    if (pixel_ && (arithmetic_ > kMaxPixelArithmetic || textureReads_ > kMaxPixelTexture)) {
        ExceedsLimits(std::to_string(arithmetic_) + " arithmetic and " + std::to_string(textureReads_) +
                      " texture instructions, at most " + std::to_string(kMaxPixelArithmetic) + " and " +
                      std::to_string(kMaxPixelTexture));
    }
    if (!pixel_ && arithmetic_ > kMaxVertexInstructions) {
        ExceedsLimits(std::to_string(arithmetic_) + " instructions, at most " +
                      std::to_string(kMaxVertexInstructions));
    }
}

std::vector<uint8_t> Translator::Assemble() const {
    std::vector<uint32_t> program{pixel_ ? kPixelVersion20 : kVertexVersion20};
    program.insert(program.end(), declarations_.begin(), declarations_.end());
    program.insert(program.end(), code_.begin(), code_.end());
    program.push_back(kEndToken);

    std::vector<uint32_t> samplerRows;
    for (uint32_t texture = 0; texture < kMaxSamplers; ++texture) {
        if (samplerOfTexture_[texture] < 0) continue;
        samplerRows.push_back(
            MakeSamplerRow(texture, uint32_t(samplerOfTexture_[texture]), texture, kSamplerTexture2D));
    }
    std::vector<uint32_t> runtimeRows;
    if (!pixel_) runtimeRows.push_back(MakeRuntimeConstantRow(0, kRuntimePositionOffset));

    std::vector<uint32_t> words(kHeaderWords, 0);
    const uint32_t samplersAt = kHeaderSize;
    const uint32_t runtimeAt = samplersAt + uint32_t(samplerRows.size()) * 4;
    const uint32_t programAt = runtimeAt + uint32_t(runtimeRows.size()) * 4;
    words[1] = pixel_ ? kPixelVersion20 : kVertexVersion20;
    words[2] = uint32_t(program.size()) * 4;
    words[3] = programAt;
    words[kFirstTableWord + kTableConstantBuffers] = MakeTableWord(0, samplersAt);
    words[kFirstTableWord + kTableIntegerConstants] = MakeTableWord(0, samplersAt);
    words[kFirstTableWord + kTableBoolConstants] = MakeTableWord(0, samplersAt);
    words[kFirstTableWord + kTableSamplers] = MakeTableWord(uint32_t(samplerRows.size()), samplersAt);
    words[kFirstTableWord + kTableRuntimeConstants] = MakeTableWord(uint32_t(runtimeRows.size()), runtimeAt);
    words.insert(words.end(), samplerRows.begin(), samplerRows.end());
    words.insert(words.end(), runtimeRows.begin(), runtimeRows.end());
    words.insert(words.end(), program.begin(), program.end());
    words[0] = uint32_t(words.size()) * 4;

    std::vector<uint8_t> bytes;
    bytes.reserve(words.size() * 4);
    for (uint32_t word : words) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(word >> (8 * i)));
    }
    return bytes;
}

std::vector<uint8_t> Translator::Run() {
    MapRegisters();
    for (const Instruction& instruction : program_.instructions) Translate(instruction);
    WriteOutputs();
    Declarations();
    CheckLimits();
    return Assemble();
}

}  // namespace

std::vector<uint8_t> WriteLevel9Chunk(const CompiledShader& shader, const std::string& entryName,
                                      SourceLocation where) {
    return Translator(shader, entryName, where).Run();
}

}  // namespace shaderc
