// A render target view on a whole 2D texture.
#pragma once

#include <d3d11.h>
#include <wrl/client.h>

#include "ViewOfTexture.h"

namespace platform::d3d11 {

class RenderTargetView final : public ViewOfTexture<ID3D11RenderTargetView> {
public:
    // Fills `resolved` (format made explicit) when valid.
    static HRESULT Validate(const Device& device, ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                            D3D11_RENDER_TARGET_VIEW_DESC& resolved);
    static Microsoft::WRL::ComPtr<RenderTargetView> Create(Device& device, ID3D11Resource* resource,
                                                           const D3D11_RENDER_TARGET_VIEW_DESC& resolved);

    void STDMETHODCALLTYPE GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* pDesc) override;

private:
    RenderTargetView(Device& device, Texture2D& texture, const D3D11_RENDER_TARGET_VIEW_DESC& desc);

    const D3D11_RENDER_TARGET_VIEW_DESC desc_;
};

}  // namespace platform::d3d11
