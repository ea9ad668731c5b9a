#include "InputLayout.h"

#include <array>
#include <memory>
#include <strings.h>

#include "Formats.h"
#include "VertexShader.h"
#include "shader/DxbcFormat.h"
#include "com/RawValue.h"

namespace platform::d3d11 {

using Microsoft::WRL::ComPtr;

namespace {

constexpr UINT kMaxElements = 32;
constexpr UINT kMaxVertexStride = 2048;

bool SameSemantic(const D3D11_INPUT_ELEMENT_DESC& a, const D3D11_INPUT_ELEMENT_DESC& b) {
    return a.SemanticIndex == b.SemanticIndex && strcasecmp(a.SemanticName, b.SemanticName) == 0;
}

// The checks of one element that need no shader; `slotEnds` tracks where
// D3D11_APPEND_ALIGNED_ELEMENT continues in each slot.
bool ResolveElement(const D3D11_INPUT_ELEMENT_DESC& desc, std::array<uint32_t, D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT>& slotEnds,
                    LayoutElement& element) {
    if (desc.SemanticName == nullptr || desc.SemanticName[0] == '\0') return false;
    const VertexFormat format = VertexFormatOf(desc.Format);
    if (format.bytes == 0 || desc.InputSlot >= D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT) return false;
    const uint32_t slotClass = com::RawValue(desc.InputSlotClass);
    if (slotClass == D3D11_INPUT_PER_VERTEX_DATA) {
        if (desc.InstanceDataStepRate != 0) return false;
    } else if (slotClass != D3D11_INPUT_PER_INSTANCE_DATA) {
        return false;
    }
    uint32_t& slotEnd = slotEnds[desc.InputSlot];
    const uint32_t offset = desc.AlignedByteOffset == D3D11_APPEND_ALIGNED_ELEMENT ? slotEnd : desc.AlignedByteOffset;
    if (offset % 4 != 0 || offset > kMaxVertexStride - format.bytes) return false;
    slotEnd = offset + format.bytes;
    element = LayoutElement{desc.Format, format.bytes, desc.InputSlot, offset,
                            desc.InputSlotClass == D3D11_INPUT_PER_INSTANCE_DATA, 0};
    return true;
}

}  // namespace

HRESULT InputLayout::Validate(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode,
                              SIZE_T length, std::vector<LayoutElement>& resolved) {
    if (count > kMaxElements || (count > 0 && elements == nullptr)) return E_INVALIDARG;
    std::unique_ptr<shader::ShaderProgram> program;
    // Only the input signature matters here, at every feature level.
    HRESULT hr = LoadShaderProgram(bytecode, length, shader::ShaderStage::Vertex, false, program);
    if (FAILED(hr)) return hr;

    std::array<uint32_t, D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT> slotEnds{};
    std::vector<LayoutElement> described(count);
    for (UINT i = 0; i < count; ++i) {
        if (!ResolveElement(elements[i], slotEnds, described[i])) return E_INVALIDARG;
        for (UINT j = 0; j < i; ++j) {
            if (SameSemantic(elements[i], elements[j])) return E_INVALIDARG;
        }
    }

    // Every input the shader reads must be fed, by an element of a float
    // format (all formats here are float or UNORM). Elements the shader does
    // not read are allowed and skipped.
    resolved.clear();
    for (const shader::SignatureElement& input : program->InputSignature()) {
        if (input.systemValue != shader::dxbc::kSystemValueNone) continue;
        const D3D11_INPUT_ELEMENT_DESC* match = nullptr;
        for (UINT i = 0; i < count && match == nullptr; ++i) {
            if (elements[i].SemanticIndex == input.semanticIndex &&
                strcasecmp(elements[i].SemanticName, input.semanticName.c_str()) == 0) {
                match = &elements[i];
            }
        }
        if (match == nullptr) {
            if (input.readWriteMask != 0) return E_INVALIDARG;
            continue;
        }
        if (input.componentType != shader::dxbc::kComponentTypeFloat32) return E_INVALIDARG;
        LayoutElement element = described[static_cast<size_t>(match - elements)];
        element.shaderRegister = input.registerIndex;
        resolved.push_back(element);
    }
    return S_OK;
}

ComPtr<InputLayout> InputLayout::Create(Device& device, std::vector<LayoutElement> elements) {
    ComPtr<InputLayout> layout;
    layout.Attach(new InputLayout(device, std::move(elements)));
    return layout;
}

}  // namespace platform::d3d11
