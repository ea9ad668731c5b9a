#include "DeviceDescriptions.h"

#include <iterator>

HRESULT CreateDeviceWithFallback(ComPtr<ID3D11Device>& Device, ComPtr<ID3D11DeviceContext>& Context) {
    const D3D_DRIVER_TYPE DriverTypes[] = {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP,
                                           D3D_DRIVER_TYPE_REFERENCE};
    const D3D_FEATURE_LEVEL FeatureLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                               D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_1};
    HRESULT hr = E_FAIL;
    for (const D3D_DRIVER_TYPE DriverType : DriverTypes) {
        Device.Reset();
        Context.Reset();
        D3D_FEATURE_LEVEL FeatureLevel{};
        hr = D3D11CreateDevice(nullptr, DriverType, nullptr, 0, FeatureLevels,
                               static_cast<UINT>(std::size(FeatureLevels)), D3D11_SDK_VERSION, &Device,
                               &FeatureLevel, &Context);
        if (SUCCEEDED(hr)) break;
    }
    return hr;
}

D3D11_SAMPLER_DESC LinearClampSamplerDesc() {
    D3D11_SAMPLER_DESC Desc{};
    Desc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    Desc.AddressU = D3D11_TEXTURE_ADDRESS_CLAMP;
    Desc.AddressV = D3D11_TEXTURE_ADDRESS_CLAMP;
    Desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    Desc.MipLODBias = 0.0f;
    Desc.MaxAnisotropy = 0;
    Desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    Desc.MinLOD = 0.0f;
    Desc.MaxLOD = D3D11_FLOAT32_MAX;
    return Desc;
}

D3D11_SHADER_RESOURCE_VIEW_DESC WholeTextureViewDesc(const D3D11_TEXTURE2D_DESC& TextureDesc) {
    D3D11_SHADER_RESOURCE_VIEW_DESC Desc{};
    Desc.Format = TextureDesc.Format;
    Desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    Desc.Texture2D.MostDetailedMip = TextureDesc.MipLevels - 1;
    Desc.Texture2D.MipLevels = TextureDesc.MipLevels;
    return Desc;
}
