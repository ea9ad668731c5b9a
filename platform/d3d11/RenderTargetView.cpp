#include "RenderTargetView.h"
#include "com/RawValue.h"

namespace platform::d3d11 {

using Microsoft::WRL::ComPtr;

HRESULT RenderTargetView::Validate(const Device& device, ID3D11Resource* resource,
                                   const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                   D3D11_RENDER_TARGET_VIEW_DESC& resolved) {
    Texture2D* texture = TextureOfDevice(resource, device);
    if (texture == nullptr) return E_INVALIDARG;
    const D3D11_TEXTURE2D_DESC& textureDesc = texture->Surface().Desc();
    if ((textureDesc.BindFlags & D3D11_BIND_RENDER_TARGET) == 0) return E_INVALIDARG;
    resolved = D3D11_RENDER_TARGET_VIEW_DESC{};
    resolved.Format = textureDesc.Format;
    resolved.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    if (desc == nullptr) return S_OK;
    if (desc->Format != DXGI_FORMAT_UNKNOWN && desc->Format != textureDesc.Format) return E_INVALIDARG;
    switch (com::RawValue(desc->ViewDimension)) {
        case D3D11_RTV_DIMENSION_TEXTURE2D: return desc->Texture2D.MipSlice == 0 ? S_OK : E_INVALIDARG;
        case D3D11_RTV_DIMENSION_TEXTURE2DARRAY: {
            const D3D11_TEX2D_ARRAY_RTV& array = desc->Texture2DArray;
            if (array.MipSlice != 0 || array.FirstArraySlice != 0 || (array.ArraySize != 1 && array.ArraySize != UINT(-1))) {
                return E_INVALIDARG;
            }
            resolved.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
            resolved.Texture2DArray = D3D11_TEX2D_ARRAY_RTV{0, 0, 1};
            return S_OK;
        }
        default: return E_INVALIDARG;
    }
}

RenderTargetView::RenderTargetView(Device& device, Texture2D& texture, const D3D11_RENDER_TARGET_VIEW_DESC& desc)
    : ViewOfTexture(device, texture), desc_(desc) {}

ComPtr<RenderTargetView> RenderTargetView::Create(Device& device, ID3D11Resource* resource,
                                                  const D3D11_RENDER_TARGET_VIEW_DESC& resolved) {
    ComPtr<RenderTargetView> view;
    view.Attach(new RenderTargetView(device, *TextureOfDevice(resource, device), resolved));
    return view;
}

void RenderTargetView::GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* pDesc) {
    if (pDesc != nullptr) *pDesc = desc_;
}

}  // namespace platform::d3d11
