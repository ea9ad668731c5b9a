#include "shader/ReflectionChunk.h"

#include "shader/ByteReader.h"
#include "shader/DxbcFormat.h"

namespace platform::shader {

LoadStatus ParseReflection(const ContainerChunk& chunk, Reflection& reflection) {
    reflection = Reflection{};
    const ByteReader reader(chunk.data, chunk.size);
    if (!reader.Fits(0, 1, dxbc::kRdefHeaderSize)) return LoadStatus::Malformed;
    uint32_t bufferCount = 0, bindingCount = 0, bindingOffset = 0, creatorOffset = 0;
    reader.Word(0, bufferCount);
    reader.Word(8, bindingCount);
    reader.Word(12, bindingOffset);
    reader.Word(16, reflection.target);
    reader.Word(20, reflection.compileFlags);
    reader.Word(24, creatorOffset);
    if (!reader.Fits(bindingOffset, bindingCount, dxbc::kRdefBindingSize) ||
        !reader.String(creatorOffset, reflection.creator)) {
        return LoadStatus::Malformed;
    }
    const uint32_t programType = reflection.target >> 16;
    if (programType != dxbc::kProgramTypePixel && programType != dxbc::kProgramTypeVertex) {
        return LoadStatus::Malformed;
    }
    if (bufferCount != 0) return LoadStatus::Unsupported;

    reflection.bindings.reserve(bindingCount);
    for (uint32_t i = 0; i < bindingCount; ++i) {
        const size_t at = bindingOffset + size_t(i) * dxbc::kRdefBindingSize;
        ResourceBinding binding;
        uint32_t nameOffset = 0;
        reader.Word(at, nameOffset);
        reader.Word(at + 4, binding.inputType);
        reader.Word(at + 8, binding.returnType);
        reader.Word(at + 12, binding.dimension);
        reader.Word(at + 16, binding.sampleCount);
        reader.Word(at + 20, binding.bindPoint);
        reader.Word(at + 24, binding.bindCount);
        reader.Word(at + 28, binding.flags);
        if (!reader.String(nameOffset, binding.name)) return LoadStatus::Malformed;
        reflection.bindings.push_back(std::move(binding));
    }
    return LoadStatus::Ok;
}

}  // namespace platform::shader
