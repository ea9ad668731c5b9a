// A shader resource view on a whole 2D texture.
#pragma once

#include <d3d11.h>
#include <wrl/client.h>

#include "ViewOfTexture.h"

namespace platform::d3d11 {

class ShaderResourceView final : public ViewOfTexture<ID3D11ShaderResourceView> {
public:
    // Fills `resolved` (format and mip count made explicit) when valid.
    static HRESULT Validate(const Device& device, ID3D11Resource* resource,
                            const D3D11_SHADER_RESOURCE_VIEW_DESC* desc, D3D11_SHADER_RESOURCE_VIEW_DESC& resolved);
    static Microsoft::WRL::ComPtr<ShaderResourceView> Create(Device& device, ID3D11Resource* resource,
                                                             const D3D11_SHADER_RESOURCE_VIEW_DESC& resolved);

    void STDMETHODCALLTYPE GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* pDesc) override;

private:
    ShaderResourceView(Device& device, Texture2D& texture, const D3D11_SHADER_RESOURCE_VIEW_DESC& desc);

    const D3D11_SHADER_RESOURCE_VIEW_DESC desc_;
};

}  // namespace platform::d3d11
