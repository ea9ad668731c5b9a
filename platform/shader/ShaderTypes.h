// Plain records describing a loaded shader: its signatures, its resource
// bindings and the outcome of loading it. No COM; the device wraps these.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::shader {

using Float4 = std::array<float, 4>;

enum class ShaderStage : uint8_t { Vertex, Pixel };

enum class LoadStatus : uint8_t {
    Ok,
    Malformed,    // not a sound container or token stream (device: E_INVALIDARG)
    Unsupported,  // sound, but uses what the interpreter cannot run (E_INVALIDARG)
    OutOfMemory,  // (E_OUTOFMEMORY)
};

// One element of an input or output signature, as stored in the container.
struct SignatureElement {
    std::string semanticName;
    uint32_t semanticIndex = 0;
    uint32_t systemValue = 0;    // D3D_NAME value: 0 none, 1 position, 64 target
    uint32_t componentType = 0;  // 3 = 32-bit float
    uint32_t registerIndex = 0;
    uint8_t mask = 0;           // components the element has (bit 0 = x)
    uint8_t readWriteMask = 0;  // inputs: components read; outputs: never written
};
using Signature = std::vector<SignatureElement>;

// Semantic names compare case-insensitively, as the runtime matches them.
const SignatureElement* FindSignatureElement(const Signature& signature, std::string_view semanticName,
                                             uint32_t semanticIndex);

// One resource binding of the reflection chunk.
struct ResourceBinding {
    std::string name;
    uint32_t inputType = 0;   // 2 texture, 3 sampler
    uint32_t returnType = 0;  // 5 float for textures
    uint32_t dimension = 0;   // 4 two-dimensional texture
    uint32_t sampleCount = 0;
    uint32_t bindPoint = 0;
    uint32_t bindCount = 0;
    uint32_t flags = 0;
};

struct Reflection {
    std::vector<ResourceBinding> bindings;
    uint32_t target = 0;        // program type << 16 | major << 8 | minor
    uint32_t compileFlags = 0;  // D3DCOMPILE_* flags
    std::string creator;
};

}  // namespace platform::shader
