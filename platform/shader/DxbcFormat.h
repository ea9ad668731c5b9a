// Binary layout of compiled shader containers and of the shader-model-4 token
// stream, shared by the build-time compiler (which writes it) and the device
// (which reads it back), so both sides agree on every bit.
#pragma once

#include <cstdint>

namespace platform::shader::dxbc {

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t kContainerMagic = MakeFourCC('D', 'X', 'B', 'C');
constexpr uint32_t kChunkRdef = MakeFourCC('R', 'D', 'E', 'F');
constexpr uint32_t kChunkIsgn = MakeFourCC('I', 'S', 'G', 'N');
constexpr uint32_t kChunkOsgn = MakeFourCC('O', 'S', 'G', 'N');
constexpr uint32_t kChunkShdr = MakeFourCC('S', 'H', 'D', 'R');
constexpr uint32_t kChunkShex = MakeFourCC('S', 'H', 'E', 'X');
constexpr uint32_t kChunkStat = MakeFourCC('S', 'T', 'A', 'T');

// Container header: magic, 16-byte checksum, version, total size, chunk count,
// then one offset per chunk. The checksum covers every byte after itself.
constexpr uint32_t kChecksumOffset = 4;
constexpr uint32_t kChecksumSize = 16;
constexpr uint32_t kChecksummedFrom = kChecksumOffset + kChecksumSize;
constexpr uint32_t kContainerVersion = 1;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kChunkHeaderSize = 8;

// Signature chunks (ISGN/OSGN): element count, offset of the first element,
// then 24-byte elements whose name offsets count from the chunk data start.
constexpr uint32_t kSignatureHeaderSize = 8;
constexpr uint32_t kSignatureElementSize = 24;

// D3D_NAME values stored as the system value of a signature element.
enum SystemValue : uint32_t {
    kSystemValueNone = 0,
    kSystemValuePosition = 1,
    kSystemValueTarget = 64,
};
constexpr uint32_t kComponentTypeFloat32 = 3;

// RDEF: counts and offsets of constant buffers and resource bindings, the
// target version word, compile flags and the creator string offset.
constexpr uint32_t kRdefHeaderSize = 28;
constexpr uint32_t kRdefBindingSize = 32;
constexpr uint32_t kProgramTypePixel = 0xFFFF;
constexpr uint32_t kProgramTypeVertex = 0xFFFE;
constexpr uint32_t MakeRdefTarget(uint32_t programType, uint32_t major, uint32_t minor) {
    return programType << 16 | major << 8 | minor;
}

// D3D_SHADER_INPUT_TYPE, D3D_RESOURCE_RETURN_TYPE, D3D_SRV_DIMENSION values.
constexpr uint32_t kInputTypeTexture = 2;
constexpr uint32_t kInputTypeSampler = 3;
constexpr uint32_t kReturnTypeFloat = 5;
constexpr uint32_t kSrvDimensionTexture2D = 4;
constexpr uint32_t kTextureComponentsFour = 0xC;  // D3D_SIF_TEXTURE_COMPONENTS
constexpr uint32_t kSingleSampleCount = 0xFFFFFFFF;

// Compile flag recorded in RDEF (a D3DCOMPILE_* value): this toolchain never
// makes preshaders.
constexpr uint32_t kCompileNoPreshader = 1u << 8;

// STAT is a block of 29 counters; the ones this toolchain fills:
constexpr uint32_t kStatWords = 29;
enum StatField : uint32_t {
    kStatInstructionCount = 0,
    kStatTempRegisterCount = 1,
    kStatDeclarationCount = 3,
    kStatFloatInstructionCount = 4,
    kStatTextureNormalInstructions = 14,
    kStatMovInstructionCount = 19,
};

// ---- shader-model-4 token stream -------------------------------------------

enum ProgramType : uint32_t { kProgramPixel = 0, kProgramVertex = 1 };

constexpr uint32_t MakeVersionToken(ProgramType type, uint32_t major, uint32_t minor) {
    return uint32_t(type) << 16 | major << 4 | minor;
}
constexpr ProgramType VersionProgramType(uint32_t token) { return ProgramType(token >> 16); }
constexpr uint32_t VersionMajor(uint32_t token) { return (token >> 4) & 0xF; }
constexpr uint32_t VersionMinor(uint32_t token) { return token & 0xF; }

enum Opcode : uint32_t {
    kOpAdd = 0,
    kOpDiv = 14,
    kOpDp2 = 15,
    kOpDp3 = 16,
    kOpDp4 = 17,
    kOpMad = 50,
    kOpMin = 51,
    kOpMax = 52,
    kOpMov = 54,
    kOpMul = 56,
    kOpRet = 62,
    kOpSample = 69,
    kOpDclResource = 88,
    kOpDclConstantBuffer = 89,
    kOpDclSampler = 90,
    kOpDclInput = 95,
    kOpDclInputSgv = 96,
    kOpDclInputPs = 98,
    kOpDclInputPsSiv = 100,
    kOpDclOutput = 101,
    kOpDclOutputSiv = 103,
    kOpDclTemps = 104,
    kOpDclGlobalFlags = 106,
};

// Opcode token: opcode in bits 0-10, controls in 11-23, length in 24-30,
// extended-opcode flag in bit 31.
constexpr uint32_t kOpcodeMask = 0x7FF;
constexpr uint32_t kOpcodeControlShift = 11;
constexpr uint32_t kOpcodeControlMask = 0x1FFF;
constexpr uint32_t kOpcodeLengthShift = 24;
constexpr uint32_t kOpcodeLengthMask = 0x7F;
constexpr uint32_t kOpcodeExtended = 1u << 31;
constexpr uint32_t kSaturateBit = 1u << 13;  // within the opcode token

constexpr uint32_t MakeOpcodeToken(Opcode op, uint32_t length, uint32_t controls = 0) {
    return uint32_t(op) | (controls & kOpcodeControlMask) << kOpcodeControlShift | length << kOpcodeLengthShift;
}
constexpr Opcode TokenOpcode(uint32_t token) { return Opcode(token & kOpcodeMask); }
constexpr uint32_t TokenControls(uint32_t token) { return (token >> kOpcodeControlShift) & kOpcodeControlMask; }
constexpr uint32_t TokenLength(uint32_t token) { return (token >> kOpcodeLengthShift) & kOpcodeLengthMask; }

// Declaration controls.
constexpr uint32_t kGlobalFlagRefactoringAllowed = 1;
constexpr uint32_t kSamplerModeDefault = 0;
constexpr uint32_t kResourceDimensionTexture2D = 3;
constexpr uint32_t kResourceReturnFloat = 5;
constexpr uint32_t kReturnTypeTokenFloat4 = 0x5555;  // float in each of four nibbles
enum Interpolation : uint32_t {
    kInterpolationUndefined = 0,
    kInterpolationConstant = 1,
    kInterpolationLinear = 2,
    kInterpolationLinearCentroid = 3,
    kInterpolationLinearNoPerspective = 4,
};
// System value names in dcl_*_siv (D3D10_SB_NAME).
constexpr uint32_t kSivPosition = 1;

// Operand token.
enum OperandType : uint32_t {
    kOperandTemp = 0,
    kOperandInput = 1,
    kOperandOutput = 2,
    kOperandImmediate32 = 4,
    kOperandSampler = 6,
    kOperandResource = 7,
};
enum ComponentCount : uint32_t { kComponents0 = 0, kComponents1 = 1, kComponents4 = 2 };
enum SelectionMode : uint32_t { kSelectMask = 0, kSelectSwizzle = 1, kSelectOne = 2 };
constexpr uint32_t kIndexImmediate32 = 0;
constexpr uint32_t kOperandExtended = 1u << 31;

constexpr uint32_t OperandComponentCount(uint32_t t) { return t & 3; }
constexpr uint32_t OperandSelection(uint32_t t) { return (t >> 2) & 3; }
constexpr uint32_t OperandSelectionBits(uint32_t t) { return (t >> 4) & 0xFF; }
constexpr uint32_t OperandTypeOf(uint32_t t) { return (t >> 12) & 0xFF; }
constexpr uint32_t OperandIndexDimension(uint32_t t) { return (t >> 20) & 3; }
constexpr uint32_t OperandIndexRepresentation(uint32_t t, uint32_t dim) { return (t >> (22 + 3 * dim)) & 7; }

// `selectionBits`: a write mask (bit 0 = x), a swizzle (2 bits per component,
// x first) or a single component, depending on `mode`.
constexpr uint32_t MakeOperandToken(OperandType type, ComponentCount count, SelectionMode mode, uint32_t selectionBits,
                                    uint32_t indexDimension) {
    return uint32_t(count) | (count == kComponents4 ? uint32_t(mode) << 2 | (selectionBits & 0xFF) << 4 : 0) |
           uint32_t(type) << 12 | indexDimension << 20;
}

// Extended operand token carrying a source modifier.
constexpr uint32_t kExtendedOperandModifier = 1;
enum SourceModifier : uint32_t { kModifierNone = 0, kModifierNeg = 1, kModifierAbs = 2, kModifierAbsNeg = 3 };
constexpr uint32_t MakeModifierToken(SourceModifier modifier) {
    return kExtendedOperandModifier | uint32_t(modifier) << 6;
}

constexpr uint32_t kIdentitySwizzle = 0 | 1 << 2 | 2 << 4 | 3 << 6;

}  // namespace platform::shader::dxbc
