// A sampler state: filter, address modes, border colour and LOD range.
#pragma once

#include <d3d11.h>
#include <wrl/client.h>

#include "DeviceChild.h"

namespace platform::d3d11 {

class SamplerState final : public DeviceChild<ID3D11SamplerState> {
public:
    static HRESULT Validate(const D3D11_SAMPLER_DESC* desc);
    static Microsoft::WRL::ComPtr<SamplerState> Create(Device& device, const D3D11_SAMPLER_DESC& desc);

    void STDMETHODCALLTYPE GetDesc(D3D11_SAMPLER_DESC* pDesc) override;
    const D3D11_SAMPLER_DESC& Desc() const { return desc_; }

private:
    SamplerState(Device& device, const D3D11_SAMPLER_DESC& desc) : DeviceChild(device), desc_(desc) {}

    const D3D11_SAMPLER_DESC desc_;
};

}  // namespace platform::d3d11
