// The description of a plain 2D texture as tests and benchmarks make them:
// one B8G8R8A8 level, one sample.
#pragma once

#include <d3d11.h>

namespace test_support {

inline D3D11_TEXTURE2D_DESC TextureDesc(UINT width, UINT height, UINT bind = D3D11_BIND_SHADER_RESOURCE,
                                        D3D11_USAGE usage = D3D11_USAGE_DEFAULT, UINT cpuAccess = 0,
                                        UINT misc = 0) {
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = usage;
    desc.BindFlags = bind;
    desc.CPUAccessFlags = cpuAccess;
    desc.MiscFlags = misc;
    return desc;
}

}  // namespace test_support
