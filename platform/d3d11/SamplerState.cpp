#include "SamplerState.h"

#include <cmath>
#include "com/RawValue.h"

namespace platform::d3d11 {

using Microsoft::WRL::ComPtr;

namespace {

bool ValidFilter(uint32_t filter) {
    switch (filter) {
        case D3D11_FILTER_MIN_MAG_MIP_POINT:
        case D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR:
        case D3D11_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT:
        case D3D11_FILTER_MIN_POINT_MAG_MIP_LINEAR:
        case D3D11_FILTER_MIN_LINEAR_MAG_MIP_POINT:
        case D3D11_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR:
        case D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT:
        case D3D11_FILTER_MIN_MAG_MIP_LINEAR:
        case D3D11_FILTER_ANISOTROPIC: return true;
    }
    return false;
}

bool ValidAddress(uint32_t mode) {
    return mode >= D3D11_TEXTURE_ADDRESS_WRAP && mode <= D3D11_TEXTURE_ADDRESS_MIRROR_ONCE;
}

}  // namespace

HRESULT SamplerState::Validate(const D3D11_SAMPLER_DESC* desc) {
    if (desc == nullptr || !ValidFilter(com::RawValue(desc->Filter))) return E_INVALIDARG;
    if (!ValidAddress(com::RawValue(desc->AddressU)) || !ValidAddress(com::RawValue(desc->AddressV)) ||
        !ValidAddress(com::RawValue(desc->AddressW))) {
        return E_INVALIDARG;
    }
    const uint32_t comparison = com::RawValue(desc->ComparisonFunc);
    if (comparison < D3D11_COMPARISON_NEVER || comparison > D3D11_COMPARISON_ALWAYS) {
        return E_INVALIDARG;
    }
    if (desc->MaxAnisotropy > 16 || (desc->Filter == D3D11_FILTER_ANISOTROPIC && desc->MaxAnisotropy == 0)) {
        return E_INVALIDARG;
    }
    if (std::isnan(desc->MipLODBias) || desc->MipLODBias < -16.0f || desc->MipLODBias > 15.99f ||
        std::isnan(desc->MinLOD) || std::isnan(desc->MaxLOD)) {
        return E_INVALIDARG;
    }
    return S_OK;
}

ComPtr<SamplerState> SamplerState::Create(Device& device, const D3D11_SAMPLER_DESC& desc) {
    ComPtr<SamplerState> state;
    state.Attach(new SamplerState(device, desc));
    return state;
}

void SamplerState::GetDesc(D3D11_SAMPLER_DESC* pDesc) {
    if (pDesc != nullptr) *pDesc = desc_;
}

}  // namespace platform::d3d11
