#include "shader/SignatureChunk.h"

#include "shader/ByteReader.h"
#include "shader/Bytecode.h"
#include "shader/DxbcFormat.h"

namespace platform::shader {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameSemantic(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

}  // namespace

const SignatureElement* FindSignatureElement(const Signature& signature, std::string_view semanticName,
                                             uint32_t semanticIndex) {
    for (const SignatureElement& element : signature) {
        if (element.semanticIndex == semanticIndex && SameSemantic(element.semanticName, semanticName)) {
            return &element;
        }
    }
    return nullptr;
}

LoadStatus ParseSignature(const ContainerChunk& chunk, Signature& signature) {
    signature.clear();
    const ByteReader reader(chunk.data, chunk.size);
    uint32_t count = 0, first = 0;
    if (!reader.Word(0, count) || !reader.Word(4, first) || !reader.Fits(first, count, dxbc::kSignatureElementSize)) {
        return LoadStatus::Malformed;
    }
    signature.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = first + size_t(i) * dxbc::kSignatureElementSize;
        SignatureElement element;
        uint32_t nameOffset = 0;
        reader.Word(at, nameOffset);
        reader.Word(at + 4, element.semanticIndex);
        reader.Word(at + 8, element.systemValue);
        reader.Word(at + 12, element.componentType);
        reader.Word(at + 16, element.registerIndex);
        reader.Byte(at + 20, element.mask);
        reader.Byte(at + 21, element.readWriteMask);
        if (!reader.String(nameOffset, element.semanticName) || element.semanticName.empty() || element.mask == 0 ||
            element.mask > 0xF || (element.readWriteMask & ~element.mask) != 0) {
            return LoadStatus::Malformed;
        }
        if (element.componentType != dxbc::kComponentTypeFloat32 || element.registerIndex >= kMaxInputRegisters) {
            return LoadStatus::Unsupported;
        }
        signature.push_back(std::move(element));
    }
    return LoadStatus::Ok;
}

}  // namespace platform::shader
