#include "shader/ShaderProgram.h"

#include <new>

#include "shader/DxbcContainer.h"
#include "shader/DxbcFormat.h"
#include "shader/Level9Chunk.h"
#include "shader/Level9Format.h"
#include "shader/ReflectionChunk.h"
#include "shader/SignatureChunk.h"

namespace platform::shader {
namespace {

// The declarations and the signature must describe the same registers, or
// the device would link stages by one and feed registers by the other.
bool DeclarationsMatchSignature(const std::array<RegisterDeclaration, kMaxInputRegisters>& declarations,
                                uint32_t count, const Signature& signature) {
    for (uint32_t reg = 0; reg < count; ++reg) {
        const RegisterDeclaration& declaration = declarations[reg];
        if (!declaration.declared) continue;
        uint8_t covered = 0;
        bool position = false;
        for (const SignatureElement& element : signature) {
            if (element.registerIndex != reg) continue;
            covered |= element.mask;
            position = position || element.systemValue == dxbc::kSystemValuePosition;
        }
        if ((declaration.mask & ~covered) != 0) return false;
        if (declaration.systemValue == dxbc::kSivPosition && !position) return false;
    }
    return true;
}

}  // namespace

LoadStatus ShaderProgram::Load(const void* bytecode, size_t length, std::unique_ptr<ShaderProgram>& program) noexcept {
    program.reset();
    try {
        Container container;
        LoadStatus status = ParseContainer(static_cast<const uint8_t*>(bytecode), length, container);
        if (status != LoadStatus::Ok) return status;
        const ContainerChunk* code = container.Find(dxbc::kChunkShdr);
        const ContainerChunk* inputs = container.Find(dxbc::kChunkIsgn);
        const ContainerChunk* outputs = container.Find(dxbc::kChunkOsgn);
        if (code == nullptr && container.Find(dxbc::kChunkShex) != nullptr) return LoadStatus::Unsupported;
        if (code == nullptr || inputs == nullptr || outputs == nullptr) return LoadStatus::Malformed;

        std::unique_ptr<ShaderProgram> loaded(new ShaderProgram);
        if ((status = ParseSignature(*inputs, loaded->inputSignature_)) != LoadStatus::Ok ||
            (status = ParseSignature(*outputs, loaded->outputSignature_)) != LoadStatus::Ok ||
            (status = DecodeProgram(code->data, code->size, loaded->program_)) != LoadStatus::Ok) {
            return status;
        }
        // Reflection is optional (stripped bytecode runs as well), but when it
        // is there it has to be sound and name the same stage.
        if (const ContainerChunk* reflection = container.Find(dxbc::kChunkRdef)) {
            if ((status = ParseReflection(*reflection, loaded->reflection_)) != LoadStatus::Ok) return status;
            const uint32_t expected =
                loaded->Stage() == ShaderStage::Pixel ? dxbc::kProgramTypePixel : dxbc::kProgramTypeVertex;
            if (loaded->reflection_.target >> 16 != expected) return LoadStatus::Malformed;
        }
        if (const ContainerChunk* level9 = container.Find(level9::kChunkAon9)) {
            if ((status = CheckLevel9Chunk(*level9, loaded->program_)) != LoadStatus::Ok) return status;
            loaded->hasLevel9Form_ = true;
        }
        const Program& decoded = loaded->program_;
        if (!DeclarationsMatchSignature(decoded.inputs, decoded.inputCount, loaded->inputSignature_) ||
            !DeclarationsMatchSignature(decoded.outputs, decoded.outputCount, loaded->outputSignature_)) {
            return LoadStatus::Malformed;
        }
        program = std::move(loaded);
        return LoadStatus::Ok;
    } catch (const std::bad_alloc&) {
        return LoadStatus::OutOfMemory;
    }
}

}  // namespace platform::shader
