// A blend state: per render target, the blend equation and the write mask.
#pragma once

#include <d3d11.h>
#include <wrl/client.h>

#include "DeviceChild.h"

namespace platform::d3d11 {

class BlendState final : public DeviceChild<ID3D11BlendState> {
public:
    static HRESULT Validate(const D3D11_BLEND_DESC* desc);
    static Microsoft::WRL::ComPtr<BlendState> Create(Device& device, const D3D11_BLEND_DESC& desc);

    void STDMETHODCALLTYPE GetDesc(D3D11_BLEND_DESC* pDesc) override;
    const D3D11_BLEND_DESC& Desc() const { return desc_; }

    // What the context uses without a blend state: no blending, all channels.
    static D3D11_RENDER_TARGET_BLEND_DESC DefaultTarget();

private:
    BlendState(Device& device, const D3D11_BLEND_DESC& desc) : DeviceChild(device), desc_(desc) {}

    const D3D11_BLEND_DESC desc_;
};

}  // namespace platform::d3d11
