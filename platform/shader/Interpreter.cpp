// The interpreter: runs a decoded program once over caller-owned register
// arrays. Every operand was validated at load time, so the loop only fetches,
// computes and writes.
#include <algorithm>
#include <cmath>

#include "shader/ShaderProgram.h"

namespace platform::shader {
namespace {

using namespace dxbc;

Float4 Fetch(const Operand& operand, const Float4* temps, const Float4* inputs) {
    const Float4* source = &operand.immediate;
    if (operand.file == RegisterFile::Temp) source = &temps[operand.index];
    if (operand.file == RegisterFile::Input) source = &inputs[operand.index];
    Float4 value;
    for (int c = 0; c < 4; ++c) value[c] = (*source)[operand.swizzle[c]];
    if (operand.modifier == kModifierAbs || operand.modifier == kModifierAbsNeg) {
        for (float& v : value) v = std::fabs(v);
    }
    if (operand.modifier == kModifierNeg || operand.modifier == kModifierAbsNeg) {
        for (float& v : value) v = -v;
    }
    return value;
}

// Saturation maps NaN to 0, as the hardware does.
float Saturate(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

float Dot(const Float4& a, const Float4& b, int lanes) {
    float sum = 0.0f;
    for (int c = 0; c < lanes; ++c) sum += a[c] * b[c];
    return sum;
}

}  // namespace

bool ShaderProgram::Execute(const Float4* inputs, uint32_t inputCount, Float4* outputs, uint32_t outputCount,
                            const TextureSampler* sampler) const noexcept {
    const Program& program = program_;
    if (inputCount < program.inputCount || outputCount < program.outputCount ||
        (program.inputCount != 0 && inputs == nullptr) || (program.outputCount != 0 && outputs == nullptr) ||
        (sampler == nullptr && !program.textureSlots.empty())) {
        return false;
    }
    Float4 temps[kMaxTemps];
    std::fill(temps, temps + program.tempCount, Float4{});

    for (const Instruction& instruction : program.instructions) {
        Float4 a{}, b{}, c{}, result{};
        if (instruction.sourceCount > 0) a = Fetch(instruction.sources[0], temps, inputs);
        if (instruction.sourceCount > 1 && instruction.opcode != kOpSample) b = Fetch(instruction.sources[1], temps, inputs);
        if (instruction.sourceCount > 2 && instruction.opcode != kOpSample) c = Fetch(instruction.sources[2], temps, inputs);
        switch (instruction.opcode) {
        case kOpMov: result = a; break;
        case kOpAdd: for (int i = 0; i < 4; ++i) result[i] = a[i] + b[i]; break;
        case kOpMul: for (int i = 0; i < 4; ++i) result[i] = a[i] * b[i]; break;
        case kOpDiv: for (int i = 0; i < 4; ++i) result[i] = a[i] / b[i]; break;
        case kOpMin: for (int i = 0; i < 4; ++i) result[i] = std::fmin(a[i], b[i]); break;
        case kOpMax: for (int i = 0; i < 4; ++i) result[i] = std::fmax(a[i], b[i]); break;
        case kOpMad: for (int i = 0; i < 4; ++i) result[i] = a[i] * b[i] + c[i]; break;
        case kOpDp2: result.fill(Dot(a, b, 2)); break;
        case kOpDp3: result.fill(Dot(a, b, 3)); break;
        case kOpDp4: result.fill(Dot(a, b, 4)); break;
        case kOpSample: {
            const Operand& resource = instruction.sources[1];
            const Float4 texel = sampler->Sample(resource.index, instruction.sources[2].index, a[0], a[1]);
            for (int i = 0; i < 4; ++i) result[i] = texel[resource.swizzle[i]];
            break;
        }
        case kOpRet: return true;
        default: return false;  // the decoder admits no other opcode
        }
        const Operand& destination = instruction.destination;
        Float4& target = destination.file == RegisterFile::Temp ? temps[destination.index] : outputs[destination.index];
        for (int i = 0; i < 4; ++i) {
            if (destination.writeMask >> i & 1) target[i] = instruction.saturate ? Saturate(result[i]) : result[i];
        }
    }
    return true;
}

}  // namespace platform::shader
