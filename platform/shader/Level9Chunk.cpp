#include "shader/Level9Chunk.h"

#include <algorithm>

#include "shader/ByteReader.h"
#include "shader/Level9Format.h"

namespace platform::shader {
namespace {

using namespace level9;

bool Declared(const std::vector<uint32_t>& slots, uint32_t slot) {
    return std::find(slots.begin(), slots.end(), slot) != slots.end();
}

// Instructions whose operands after the first are literal values rather
// than parameter tokens.
bool TakesLiterals(uint32_t opcode) { return opcode == kOpDef || opcode == kOpDefi || opcode == kOpDefb; }

LoadStatus CheckTokens(const ByteReader& reader, uint32_t offset, uint32_t size, uint32_t versionType) {
    const uint32_t count = size / 4;
    const auto token = [&](uint32_t index) {
        uint32_t value = 0;
        reader.Word(offset + 4 * index, value);
        return value;
    };
    const uint32_t version = token(0);
    const uint32_t major = version >> 8 & 0xFF, minor = version & 0xFF;
    if ((version & kVersionTypeMask) != versionType || major != 2 || minor > 1) return LoadStatus::Malformed;
    for (uint32_t at = 1; at < count;) {
        const uint32_t instruction = token(at);
        if (instruction == kEndToken) return at + 1 == count ? LoadStatus::Ok : LoadStatus::Malformed;
        const uint32_t opcode = instruction & kOpcodeMask;
        if (opcode == kOpComment) {
            at += 1 + CommentLength(instruction);
            continue;
        }
        if ((instruction & kParameterBit) != 0 || !KnownOpcode(opcode)) return LoadStatus::Malformed;
        const uint32_t length = InstructionLength(instruction);
        if (length >= count - at) return LoadStatus::Malformed;
        for (uint32_t p = 1; p <= length; ++p) {
            const bool literal = TakesLiterals(opcode) && p > 1;
            if (!literal && (token(at + p) & kParameterBit) == 0) return LoadStatus::Malformed;
        }
        at += 1 + length;
    }
    return LoadStatus::Malformed;  // no end token
}

}  // namespace

LoadStatus CheckLevel9Chunk(const ContainerChunk& chunk, const Program& program) {
    const ByteReader reader(chunk.data, chunk.size);
    uint32_t header[kHeaderWords] = {};
    if (chunk.size % 4 != 0) return LoadStatus::Malformed;
    for (uint32_t i = 0; i < kHeaderWords; ++i) {
        if (!reader.Word(4 * i, header[i])) return LoadStatus::Malformed;
    }
    const bool pixel = program.stage == ShaderStage::Pixel;
    const uint32_t programSize = header[2], programOffset = header[3];
    if (header[0] != chunk.size || header[1] != (pixel ? kPixelVersion20 : kVertexVersion20) ||
        programOffset < kHeaderSize || programOffset % 4 != 0 || programSize % 4 != 0 || programSize < 8 ||
        !reader.Fits(programOffset, programSize, 1)) {
        return LoadStatus::Malformed;
    }
    for (uint32_t table = 0; table < kTableCount; ++table) {
        const uint32_t word = header[kFirstTableWord + table];
        if (TableOffset(word) % 4 != 0 || !reader.Fits(TableOffset(word), TableRows(word), kTableRowSize[table])) {
            return LoadStatus::Malformed;
        }
    }
    const uint32_t samplers = header[kFirstTableWord + kTableSamplers];
    for (uint32_t row = 0; row < TableRows(samplers); ++row) {
        uint32_t value = 0;
        reader.Word(TableOffset(samplers) + 4 * row, value);
        const uint32_t level9Sampler = value & 0xFF, samplerSlot = value >> 8 & 0xFF;
        const uint32_t textureSlot = value >> 16 & 0xFF, kind = value >> 24;
        if (level9Sampler >= kMaxSamplers || kind != kSamplerTexture2D || !Declared(program.samplerSlots, samplerSlot) ||
            !Declared(program.textureSlots, textureSlot)) {
            return LoadStatus::Malformed;
        }
    }
    const uint32_t runtime = header[kFirstTableWord + kTableRuntimeConstants];
    for (uint32_t row = 0; row < TableRows(runtime); ++row) {
        uint32_t value = 0;
        reader.Word(TableOffset(runtime) + 4 * row, value);
        if ((value & 0xFFFF) >= kMaxVertexConstants || value >> 16 != kRuntimePositionOffset) {
            return LoadStatus::Malformed;
        }
    }
    return CheckTokens(reader, programOffset, programSize, pixel ? kPixelVersionType : kVertexVersionType);
}

}  // namespace platform::shader
