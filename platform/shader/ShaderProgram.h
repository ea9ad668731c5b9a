// A compiled shader as the device holds it: the container checked and
// decoded once at creation, then queried (signatures, bindings) and run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "shader/Bytecode.h"
#include "shader/ShaderTypes.h"
#include "shader/TextureSampler.h"

namespace platform::shader {

class ShaderProgram {
public:
    // Checks the whole container (layout, checksum, required chunks, the
    // level-9 form when there is one) and decodes its program; `program` is set only on LoadStatus::Ok. Never
    // throws; null or short bytecode is Malformed.
    static LoadStatus Load(const void* bytecode, size_t length, std::unique_ptr<ShaderProgram>& program) noexcept;

    ShaderStage Stage() const { return program_.stage; }
    const Signature& InputSignature() const { return inputSignature_; }
    const Signature& OutputSignature() const { return outputSignature_; }
    const Reflection& Reflect() const { return reflection_; }
    const Program& Decoded() const { return program_; }
    // Whether the container carries a sound level-9 form, without which a
    // device at feature levels 9_1 to 9_3 refuses the shader.
    bool HasLevel9Form() const { return hasLevel9Form_; }

    // Register counts the caller's arrays must hold at least.
    uint32_t InputRegisterCount() const { return program_.inputCount; }
    uint32_t OutputRegisterCount() const { return program_.outputCount; }

    // Runs the program once: one vertex, or one pixel with interpolated inputs.
    // Output registers the program does not write keep their contents. False
    // (and nothing run) when an array is too small or a pixel program that
    // samples has no sampler. Allocates nothing.
    bool Execute(const Float4* inputs, uint32_t inputCount, Float4* outputs, uint32_t outputCount,
                 const TextureSampler* sampler) const noexcept;

private:
    ShaderProgram() = default;

    Program program_;
    Signature inputSignature_;
    Signature outputSignature_;
    Reflection reflection_;
    bool hasLevel9Form_ = false;
};

}  // namespace platform::shader
