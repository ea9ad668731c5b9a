// Every COM interface of the platform subset, as one type list. QueryInterface
// walks it to answer for an implemented interface's bases without a
// hand-written table of base interfaces per object.
#pragma once

#include <d3d11.h>
#include <dxgi1_2.h>

#include "PlatformAdapter.h"

namespace platform::com {

template <class... Ts>
struct TypeList {};

using KnownInterfaces =
    TypeList<IUnknown, ID3D11DeviceChild, ID3D11Resource, ID3D11Buffer, ID3D11Texture2D, ID3D11View,
             ID3D11ShaderResourceView, ID3D11RenderTargetView, ID3D11DepthStencilView, ID3D11VertexShader,
             ID3D11PixelShader, ID3D11InputLayout, ID3D11ClassLinkage, ID3D11ClassInstance, ID3D11SamplerState,
             ID3D11BlendState, ID3D11DeviceContext, ID3D11Device, IDXGIObject, IDXGIDeviceSubObject,
             IDXGIResource, IDXGIKeyedMutex, IDXGISurface, IDXGIOutput, IDXGIAdapter, IDXGIDevice,
             IDXGISwapChain, IDXGIFactory, IDXGIFactory1, IDXGIOutputDuplication, IDXGIOutput1, IDXGISwapChain1,
             IDXGIFactory2, IPlatformDxgiAdapter>;

}  // namespace platform::com
