// An input layout: where the input assembler finds each vertex-shader input
// in the bound vertex buffers, matched against the shader's input signature
// once at creation.
#pragma once

#include <cstdint>
#include <vector>

#include <d3d11.h>
#include <wrl/client.h>

#include "DeviceChild.h"

namespace platform::d3d11 {

struct LayoutElement {
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    uint32_t bytes = 0;
    uint32_t inputSlot = 0;
    uint32_t byteOffset = 0;  // D3D11_APPEND_ALIGNED_ELEMENT resolved
    bool perInstance = false;
    uint32_t shaderRegister = 0;  // the vertex shader input register it feeds
};

class InputLayout final : public DeviceChild<ID3D11InputLayout> {
public:
    // Checks the elements and matches them against the input signature of
    // `bytecode`; fills `resolved` with the elements the shader reads.
    static HRESULT Validate(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode,
                            SIZE_T length, std::vector<LayoutElement>& resolved);
    static Microsoft::WRL::ComPtr<InputLayout> Create(Device& device, std::vector<LayoutElement> elements);

    const std::vector<LayoutElement>& Elements() const { return elements_; }

private:
    InputLayout(Device& device, std::vector<LayoutElement> elements)
        : DeviceChild(device), elements_(std::move(elements)) {}

    const std::vector<LayoutElement> elements_;
};

}  // namespace platform::d3d11
