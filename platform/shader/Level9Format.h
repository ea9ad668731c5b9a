// Binary layout of the level-9 form of a compiled shader (the Aon9 chunk that
// lets a device at feature levels 9_1 to 9_3 create it) and of the shader
// model 2 token stream inside it. Shared by the compiler, which writes it, and
// the loader, which checks it.
#pragma once

#include <cstdint>

#include "shader/DxbcFormat.h"

namespace platform::shader::level9 {

constexpr uint32_t kChunkAon9 = dxbc::MakeFourCC('A', 'o', 'n', '9');

// Chunk header, in words: the chunk's size in bytes, the version token of the
// feature level's minimum program version, the program's size and offset in
// bytes (from the chunk start), then five tables, each a 16-bit row count in
// the low half and a 16-bit byte offset in the high half.
constexpr uint32_t kHeaderWords = 9;
constexpr uint32_t kHeaderSize = kHeaderWords * 4;
enum Table : uint32_t {
    kTableConstantBuffers = 0,  // constant-buffer ranges copied into float constants
    kTableIntegerConstants = 1,
    kTableBoolConstants = 2,
    kTableSamplers = 3,          // a shader model 2 sampler and the textures and samplers it stands for
    kTableRuntimeConstants = 4,  // float constants the runtime fills itself
    kTableCount = 5,
};
constexpr uint32_t kTableRowSize[kTableCount] = {12, 8, 8, 4, 4};
constexpr uint32_t kFirstTableWord = 4;
constexpr uint32_t MakeTableWord(uint32_t rows, uint32_t offset) { return rows | offset << 16; }
constexpr uint32_t TableRows(uint32_t word) { return word & 0xFFFF; }
constexpr uint32_t TableOffset(uint32_t word) { return word >> 16; }

// A sampler row, one byte each: the shader model 2 sampler register, the
// shader model 4 sampler slot, the shader model 4 texture slot, the texture's
// kind (kSamplerTexture2D).
constexpr uint32_t MakeSamplerRow(uint32_t level9Sampler, uint32_t samplerSlot, uint32_t textureSlot,
                                  uint32_t kind) {
    return level9Sampler | samplerSlot << 8 | textureSlot << 16 | kind << 24;
}
constexpr uint32_t kSamplerTexture2D = 2;
// A runtime-constant row: the float constant register (low half) and what
// the runtime puts there (high half).
enum RuntimeConstant : uint32_t {
    // (-1 / viewport width, 1 / viewport height, 0, 0): shifts positions by
    // half a pixel, so that pixel centres fall where the level-10 rules put them.
    kRuntimePositionOffset = 0,
};
constexpr uint32_t MakeRuntimeConstantRow(uint32_t reg, RuntimeConstant kind) { return reg | uint32_t(kind) << 16; }

// ---- shader model 2 token stream -------------------------------------------

constexpr uint32_t kVertexVersion20 = 0xFFFE0200;
constexpr uint32_t kPixelVersion20 = 0xFFFF0200;
constexpr uint32_t kVersionTypeMask = 0xFFFF0000;
constexpr uint32_t kVertexVersionType = 0xFFFE0000;
constexpr uint32_t kPixelVersionType = 0xFFFF0000;
constexpr uint32_t kEndToken = 0x0000FFFF;

enum Opcode : uint32_t {
    kOpMov = 1,
    kOpAdd = 2,
    kOpMad = 4,
    kOpMul = 5,
    kOpRcp = 6,
    kOpDp3 = 8,
    kOpDp4 = 9,
    kOpMin = 10,
    kOpMax = 11,
    kOpDcl = 31,
    kOpDefb = 47,
    kOpDefi = 48,
    kOpTexld = 66,
    kOpDef = 81,
    kOpComment = 0xFFFE,
    kOpEnd = 0xFFFF,
};
// Instruction token: opcode in bits 0-15, controls in 16-23, the number of
// parameter tokens that follow in 24-27; bit 31 clear. A comment gives its
// length in words in bits 16-30.
constexpr uint32_t kOpcodeMask = 0xFFFF;
constexpr uint32_t MakeInstructionToken(Opcode opcode, uint32_t parameters) { return opcode | parameters << 24; }
constexpr uint32_t InstructionLength(uint32_t token) { return (token >> 24) & 0xF; }
constexpr uint32_t CommentLength(uint32_t token) { return (token >> 16) & 0x7FFF; }
// The opcodes shader model 2 and 3 define; others are refused.
constexpr bool KnownOpcode(uint32_t opcode) { return opcode <= 48 || (opcode >= 64 && opcode <= 96); }

// Parameter tokens: bit 31 set, register number in bits 0-10, register type
// split over bits 28-30 (low three bits) and 11-12 (high two).
constexpr uint32_t kParameterBit = 1u << 31;
enum RegisterType : uint32_t {
    kRegisterTemp = 0,
    kRegisterInput = 1,
    kRegisterConst = 2,
    kRegisterTexture = 3,    // pixel shader texture coordinate input t#
    kRegisterRastOut = 4,    // vertex shader oPos
    kRegisterTexCoordOut = 6,
    kRegisterColorOut = 8,
    kRegisterSampler = 10,
};
constexpr uint32_t kRastOutPosition = 0;
constexpr uint32_t MakeRegister(RegisterType type, uint32_t index) {
    return kParameterBit | (index & 0x7FF) | (uint32_t(type) & 7) << 28 | (uint32_t(type) & 0x18) << 8;
}

// Destination: write mask in bits 16-19, result modifiers in 20-23.
constexpr uint32_t kSaturate = 1u << 20;
constexpr uint32_t MakeDestination(RegisterType type, uint32_t index, uint32_t mask, bool saturate = false) {
    return MakeRegister(type, index) | (mask & 0xF) << 16 | (saturate ? kSaturate : 0);
}
// Source: swizzle in bits 16-23 (two bits per lane, x first), modifier in 24-27.
enum SourceModifier : uint32_t { kSourceNone = 0, kSourceNegate = 1 };
constexpr uint32_t kIdentitySwizzle = 0xE4;
constexpr uint32_t MakeSource(RegisterType type, uint32_t index, uint32_t swizzle = kIdentitySwizzle,
                              SourceModifier modifier = kSourceNone) {
    return MakeRegister(type, index) | (swizzle & 0xFF) << 16 | uint32_t(modifier) << 24;
}

// Declaration token of dcl: usage in bits 0-4 and its index in 16-19 for
// vertex inputs, the texture kind in bits 27-30 for samplers.
constexpr uint32_t kUsageTexcoord = 5;
constexpr uint32_t MakeUsageDeclaration(uint32_t usage, uint32_t index) {
    return kParameterBit | usage | (index & 0xF) << 16;
}
constexpr uint32_t MakeSamplerDeclaration(uint32_t kind) { return kParameterBit | kind << 27; }

// Register limits of vs_2_0 and ps_2_0.
constexpr uint32_t kMaxTemps = 12;
constexpr uint32_t kMaxVertexInputs = 16;
constexpr uint32_t kMaxTexCoords = 8;
constexpr uint32_t kMaxSamplers = 16;
constexpr uint32_t kMaxVertexConstants = 256;
constexpr uint32_t kMaxPixelConstants = 32;
constexpr uint32_t kMaxVertexInstructions = 256;
constexpr uint32_t kMaxPixelArithmetic = 64;
constexpr uint32_t kMaxPixelTexture = 32;

}  // namespace platform::shader::level9
