// Device creation and the descriptions that the presentation device and every
// capture thread's device share, so that both sides draw alike.
#pragma once

#include "commonTypes.h"

// Hardware first, then WARP, then the reference device, each asked for the
// feature levels 11_0, 10_1, 10_0 and 9_1. Device and Context are cleared
// before every try; the result is the last try's.
HRESULT CreateDeviceWithFallback(ComPtr<ID3D11Device>& Device, ComPtr<ID3D11DeviceContext>& Context);

// The linear, clamping sampler both sides draw their quads with.
D3D11_SAMPLER_DESC LinearClampSamplerDesc();

// A view on every mip level of a 2D texture, in the texture's own format.
D3D11_SHADER_RESOURCE_VIEW_DESC WholeTextureViewDesc(const D3D11_TEXTURE2D_DESC& TextureDesc);
