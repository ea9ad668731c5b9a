#include "ShaderResourceView.h"
#include "com/RawValue.h"

namespace platform::d3d11 {

using Microsoft::WRL::ComPtr;

namespace {

// A view of the one mip level: MipLevels 1, or -1 for "all from there".
bool ValidMipRange(UINT mostDetailedMip, UINT mipLevels) {
    return mostDetailedMip == 0 && (mipLevels == 1 || mipLevels == UINT(-1));
}

}  // namespace

HRESULT ShaderResourceView::Validate(const Device& device, ID3D11Resource* resource,
                                     const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     D3D11_SHADER_RESOURCE_VIEW_DESC& resolved) {
    Texture2D* texture = TextureOfDevice(resource, device);
    if (texture == nullptr) return E_INVALIDARG;
    const D3D11_TEXTURE2D_DESC& textureDesc = texture->Surface().Desc();
    if ((textureDesc.BindFlags & D3D11_BIND_SHADER_RESOURCE) == 0) return E_INVALIDARG;
    resolved = D3D11_SHADER_RESOURCE_VIEW_DESC{};
    resolved.Format = textureDesc.Format;
    resolved.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    resolved.Texture2D = D3D11_TEX2D_SRV{0, 1};
    if (desc == nullptr) return S_OK;
    if (desc->Format != DXGI_FORMAT_UNKNOWN && desc->Format != textureDesc.Format) return E_INVALIDARG;
    switch (com::RawValue(desc->ViewDimension)) {
        case D3D11_SRV_DIMENSION_TEXTURE2D:
            if (!ValidMipRange(desc->Texture2D.MostDetailedMip, desc->Texture2D.MipLevels)) return E_INVALIDARG;
            return S_OK;
        case D3D11_SRV_DIMENSION_TEXTURE2DARRAY: {
            const D3D11_TEX2D_ARRAY_SRV& array = desc->Texture2DArray;
            if (!ValidMipRange(array.MostDetailedMip, array.MipLevels) || array.FirstArraySlice != 0 ||
                (array.ArraySize != 1 && array.ArraySize != UINT(-1))) {
                return E_INVALIDARG;
            }
            resolved.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
            resolved.Texture2DArray = D3D11_TEX2D_ARRAY_SRV{0, 1, 0, 1};
            return S_OK;
        }
        default: return E_INVALIDARG;
    }
}

ShaderResourceView::ShaderResourceView(Device& device, Texture2D& texture,
                                       const D3D11_SHADER_RESOURCE_VIEW_DESC& desc)
    : ViewOfTexture(device, texture), desc_(desc) {}

ComPtr<ShaderResourceView> ShaderResourceView::Create(Device& device, ID3D11Resource* resource,
                                                      const D3D11_SHADER_RESOURCE_VIEW_DESC& resolved) {
    ComPtr<ShaderResourceView> view;
    view.Attach(new ShaderResourceView(device, *TextureOfDevice(resource, device), resolved));
    return view;
}

void ShaderResourceView::GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* pDesc) {
    if (pDesc != nullptr) *pDesc = desc_;
}

}  // namespace platform::d3d11
