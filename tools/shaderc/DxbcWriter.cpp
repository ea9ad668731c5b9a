#include "DxbcWriter.h"

#include <bit>
#include <string>

#include "shader/DxbcChecksum.h"
#include "shader/DxbcFormat.h"
#include "shader/Level9Format.h"

namespace shaderc {
namespace {

using platform::shader::Instruction;
using platform::shader::Operand;
using platform::shader::RegisterFile;
using namespace platform::shader::dxbc;

constexpr char kCreator[] = "Velmar Skyrift shader compiler 1.0";

uint32_t SwizzleBits(const Operand& operand) {
    return uint32_t(operand.swizzle[0]) | uint32_t(operand.swizzle[1]) << 2 | uint32_t(operand.swizzle[2]) << 4 |
           uint32_t(operand.swizzle[3]) << 6;
}

OperandType TypeOf(RegisterFile file) {
    switch (file) {
    case RegisterFile::Temp: return kOperandTemp;
    case RegisterFile::Input: return kOperandInput;
    case RegisterFile::Output: return kOperandOutput;
    case RegisterFile::Immediate: return kOperandImmediate32;
    case RegisterFile::Resource: return kOperandResource;
    case RegisterFile::Sampler: return kOperandSampler;
    }
    return kOperandTemp;
}

void Destination(const Operand& operand, std::vector<uint32_t>& out) {
    out.push_back(MakeOperandToken(TypeOf(operand.file), kComponents4, kSelectMask, operand.writeMask, 1));
    out.push_back(operand.index);
}

void Source(const Operand& operand, std::vector<uint32_t>& out) {
    switch (operand.file) {
    case RegisterFile::Immediate:
        out.push_back(MakeOperandToken(kOperandImmediate32, kComponents4, kSelectMask, 0, 0));
        for (float value : operand.immediate) out.push_back(std::bit_cast<uint32_t>(value));
        return;
    case RegisterFile::Sampler:
        out.push_back(MakeOperandToken(kOperandSampler, kComponents0, kSelectMask, 0, 1));
        out.push_back(operand.index);
        return;
    default: {
        uint32_t token = MakeOperandToken(TypeOf(operand.file), kComponents4, kSelectSwizzle, SwizzleBits(operand), 1);
        const bool modified = operand.modifier != kModifierNone;
        out.push_back(modified ? token | kOperandExtended : token);
        if (modified) out.push_back(MakeModifierToken(operand.modifier));
        out.push_back(operand.index);
        return;
    }
    }
}

// Appends one instruction whose operands `body` writes, with its length.
template <typename Body>
void Emit(Opcode opcode, uint32_t controls, std::vector<uint32_t>& out, Body body) {
    const size_t start = out.size();
    out.push_back(0);
    body();
    out[start] = MakeOpcodeToken(opcode, uint32_t(out.size() - start), controls);
}

void Declarations(const platform::shader::Program& program, std::vector<uint32_t>& out) {
    const bool pixel = program.stage == platform::shader::ShaderStage::Pixel;
    if (program.globalFlags != 0) Emit(kOpDclGlobalFlags, program.globalFlags, out, [] {});
    for (uint32_t slot : program.samplerSlots) {
        Emit(kOpDclSampler, kSamplerModeDefault, out, [&] {
            out.push_back(MakeOperandToken(kOperandSampler, kComponents0, kSelectMask, 0, 1));
            out.push_back(slot);
        });
    }
    for (uint32_t slot : program.textureSlots) {
        Emit(kOpDclResource, kResourceDimensionTexture2D, out, [&] {
            out.push_back(MakeOperandToken(kOperandResource, kComponents0, kSelectMask, 0, 1));
            out.push_back(slot);
            out.push_back(kReturnTypeTokenFloat4);
        });
    }
    for (uint32_t reg = 0; reg < program.inputCount; ++reg) {
        const auto& input = program.inputs[reg];
        if (!input.declared) continue;
        const bool siv = input.systemValue != 0;
        const Opcode opcode = !pixel ? kOpDclInput : siv ? kOpDclInputPsSiv : kOpDclInputPs;
        Emit(opcode, pixel ? uint32_t(input.interpolation) : 0, out, [&] {
            out.push_back(MakeOperandToken(kOperandInput, kComponents4, kSelectMask, input.mask, 1));
            out.push_back(reg);
            if (siv) out.push_back(input.systemValue);
        });
    }
    for (uint32_t reg = 0; reg < program.outputCount; ++reg) {
        const auto& output = program.outputs[reg];
        if (!output.declared) continue;
        const bool siv = output.systemValue != 0;
        Emit(siv ? kOpDclOutputSiv : kOpDclOutput, 0, out, [&] {
            out.push_back(MakeOperandToken(kOperandOutput, kComponents4, kSelectMask, output.mask, 1));
            out.push_back(reg);
            if (siv) out.push_back(output.systemValue);
        });
    }
    if (program.tempCount != 0) Emit(kOpDclTemps, 0, out, [&] { out.push_back(program.tempCount); });
}

void Instructions(const platform::shader::Program& program, std::vector<uint32_t>& out) {
    for (const Instruction& instruction : program.instructions) {
        const uint32_t controls = instruction.saturate ? kSaturateBit >> kOpcodeControlShift : 0;
        Emit(instruction.opcode, controls, out, [&] {
            if (instruction.opcode == kOpRet) return;
            Destination(instruction.destination, out);
            for (uint8_t i = 0; i < instruction.sourceCount; ++i) Source(instruction.sources[i], out);
        });
    }
}

class ByteWriter {
public:
    void Word(uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(value >> (8 * i)));
    }
    void String(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
    }
    void Align() {
        while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    }
    void SetWord(size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes_[at + size_t(i)] = uint8_t(value >> (8 * i));
    }
    size_t Size() const { return bytes_.size(); }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> SignatureChunk(const platform::shader::Signature& signature) {
    ByteWriter chunk;
    chunk.Word(uint32_t(signature.size()));
    chunk.Word(kSignatureHeaderSize);
    size_t nameAt = kSignatureHeaderSize + signature.size() * kSignatureElementSize;
    for (const auto& element : signature) {
        chunk.Word(uint32_t(nameAt));
        chunk.Word(element.semanticIndex);
        chunk.Word(element.systemValue);
        chunk.Word(element.componentType);
        chunk.Word(element.registerIndex);
        chunk.Word(uint32_t(element.mask) | uint32_t(element.readWriteMask) << 8);
        nameAt += element.semanticName.size() + 1;
    }
    for (const auto& element : signature) chunk.String(element.semanticName);
    chunk.Align();
    return std::move(chunk.Bytes());
}

std::vector<uint8_t> ReflectionChunk(const CompiledShader& shader) {
    const bool pixel = shader.profile.stage == Stage::Pixel;
    ByteWriter chunk;
    chunk.Word(0);  // constant buffers
    chunk.Word(kRdefHeaderSize);
    chunk.Word(uint32_t(shader.bindings.size()));
    chunk.Word(kRdefHeaderSize);
    chunk.Word(MakeRdefTarget(pixel ? kProgramTypePixel : kProgramTypeVertex, 4, 0));
    chunk.Word(kCompileNoPreshader);
    size_t textAt = kRdefHeaderSize + shader.bindings.size() * kRdefBindingSize;
    for (const auto& binding : shader.bindings) textAt += binding.name.size() + 1;
    chunk.Word(uint32_t(textAt));  // creator, after the names
    size_t nameAt = kRdefHeaderSize + shader.bindings.size() * kRdefBindingSize;
    for (const auto& binding : shader.bindings) {
        chunk.Word(uint32_t(nameAt));
        chunk.Word(binding.inputType);
        chunk.Word(binding.returnType);
        chunk.Word(binding.dimension);
        chunk.Word(binding.sampleCount);
        chunk.Word(binding.bindPoint);
        chunk.Word(binding.bindCount);
        chunk.Word(binding.flags);
        nameAt += binding.name.size() + 1;
    }
    for (const auto& binding : shader.bindings) chunk.String(binding.name);
    chunk.String(kCreator);
    chunk.Align();
    return std::move(chunk.Bytes());
}

std::vector<uint8_t> StatisticsChunk(const platform::shader::Program& program, size_t declarations) {
    uint32_t stats[kStatWords] = {};
    stats[kStatInstructionCount] = uint32_t(program.instructions.size());
    stats[kStatTempRegisterCount] = program.tempCount;
    stats[kStatDeclarationCount] = uint32_t(declarations);
    for (const Instruction& instruction : program.instructions) {
        switch (instruction.opcode) {
        case kOpMov: ++stats[kStatMovInstructionCount]; break;
        case kOpSample: ++stats[kStatTextureNormalInstructions]; break;
        case kOpRet: break;
        default: ++stats[kStatFloatInstructionCount]; break;
        }
    }
    ByteWriter chunk;
    for (uint32_t value : stats) chunk.Word(value);
    return std::move(chunk.Bytes());
}

size_t CountDeclarations(const platform::shader::Program& program) {
    size_t count = program.samplerSlots.size() + program.textureSlots.size() + (program.tempCount != 0) +
                   (program.globalFlags != 0);
    for (const auto& input : program.inputs) count += input.declared;
    for (const auto& output : program.outputs) count += output.declared;
    return count;
}

}  // namespace

std::vector<uint32_t> EncodeProgram(const platform::shader::Program& program) {
    std::vector<uint32_t> tokens;
    const ProgramType type = program.stage == platform::shader::ShaderStage::Pixel ? kProgramPixel : kProgramVertex;
    tokens.push_back(MakeVersionToken(type, program.versionMajor, program.versionMinor));
    tokens.push_back(0);
    Declarations(program, tokens);
    Instructions(program, tokens);
    tokens[1] = uint32_t(tokens.size());
    return tokens;
}

std::vector<uint8_t> WriteContainer(const CompiledShader& shader) {
    std::vector<uint8_t> code;
    for (uint32_t token : EncodeProgram(shader.program)) {
        for (int i = 0; i < 4; ++i) code.push_back(uint8_t(token >> (8 * i)));
    }
    struct Chunk {
        uint32_t fourCC;
        std::vector<uint8_t> data;
    };
    std::vector<Chunk> chunks;
    if (!shader.level9.empty()) chunks.push_back({platform::shader::level9::kChunkAon9, shader.level9});
    chunks.push_back({kChunkShdr, std::move(code)});
    chunks.push_back({kChunkStat, StatisticsChunk(shader.program, CountDeclarations(shader.program))});
    chunks.push_back({kChunkRdef, ReflectionChunk(shader)});
    chunks.push_back({kChunkIsgn, SignatureChunk(shader.inputs)});
    chunks.push_back({kChunkOsgn, SignatureChunk(shader.outputs)});
    const uint32_t chunkCount = uint32_t(chunks.size());

    ByteWriter container;
    container.Word(kContainerMagic);
    for (uint32_t i = 0; i < kChecksumSize / 4; ++i) container.Word(0);
    container.Word(kContainerVersion);
    container.Word(0);  // total size, below
    container.Word(chunkCount);
    size_t offset = kHeaderSize + chunkCount * 4;
    for (const auto& chunk : chunks) {
        container.Word(uint32_t(offset));
        offset += kChunkHeaderSize + chunk.data.size();
    }
    for (const auto& chunk : chunks) {
        container.Word(chunk.fourCC);
        container.Word(uint32_t(chunk.data.size()));
        container.Bytes().insert(container.Bytes().end(), chunk.data.begin(), chunk.data.end());
    }
    container.SetWord(kChecksummedFrom + 4, uint32_t(container.Size()));
    const platform::shader::Md5State checksum =
        platform::shader::ContainerChecksum(container.Bytes().data(), container.Size());
    for (uint32_t i = 0; i < 4; ++i) container.SetWord(kChecksumOffset + 4 * i, checksum[i]);
    return std::move(container.Bytes());
}

}  // namespace shaderc
