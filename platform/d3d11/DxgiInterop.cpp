#include "DxgiInterop.h"

#include "Device.h"
#include "Texture2D.h"
#include "seam/Trace.h"

namespace platform::d3d11::interop {

using Microsoft::WRL::ComPtr;

namespace {

Texture2D* Ours(ID3D11Texture2D* texture) { return dynamic_cast<Texture2D*>(texture); }

TexturePixels PixelsOf(const TextureSurface& surface) {
    return TexturePixels{surface.Pixels(), surface.RowPitch(), surface.Desc().Width, surface.Desc().Height,
                         surface.Layout()};
}

// Storage over `block` for `desc`, checked as CreateTexture2D checks it;
// E_INVALIDARG also when `block` does not hold the pixels, or `desc` is
// shared or not B8G8R8A8.
HRESULT SurfaceOver(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc, SharedPixelBlock block,
                    raster::PixelLayout layout, TextureStorage& storage) {
    storage.reset();
    Device* owner = Device::FromUnknown(device);
    if (owner == nullptr) return E_INVALIDARG;
    const HRESULT hr = Texture2D::Validate(&desc, nullptr, owner->GetFeatureLevel());
    if (FAILED(hr)) return hr;
    const PixelBlock& pixels = block.pixels;
    const bool fits = pixels.data != nullptr && pixels.width == desc.Width && pixels.height == desc.Height &&
                      pixels.rowPitch / 4 >= desc.Width;
    const bool plain = desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM &&
                       (desc.MiscFlags & (D3D11_RESOURCE_MISC_SHARED | D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX)) == 0;
    if (!fits || !plain) return E_INVALIDARG;
    storage = TextureSurface::CreateOver(desc, std::move(block), layout);
    return S_OK;
}

}  // namespace

ComPtr<ID3D11Device> DeviceBehind(IUnknown* object) { return ComPtr<ID3D11Device>(Device::FromUnknown(object)); }

HRESULT CreateTexture(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc, ComPtr<ID3D11Texture2D>& texture) {
    texture.Reset();
    Device* owner = Device::FromUnknown(device);
    if (owner == nullptr) return E_INVALIDARG;
    const HRESULT hr = Texture2D::Validate(&desc, nullptr, owner->GetFeatureLevel());
    if (FAILED(hr)) {
        TraceLine(TraceArea::Dxgi, "a %ux%u texture of format %u cannot be made on this device (0x%08X)", desc.Width,
                  desc.Height, static_cast<unsigned>(desc.Format), static_cast<unsigned>(hr));
        return hr;
    }
    texture = Texture2D::Create(*owner, desc, nullptr);
    return S_OK;
}

HRESULT CreateTextureOver(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc, SharedPixelBlock storage,
                          ComPtr<ID3D11Texture2D>& texture) {
    texture.Reset();
    TextureStorage surface;
    const HRESULT hr = SurfaceOver(device, desc, std::move(storage), raster::PixelLayout::B8G8R8X8, surface);
    if (FAILED(hr)) return hr;
    return CreateTextureOn(device, surface, texture);
}

TextureStorage StorageOf(ID3D11Texture2D* texture) {
    const Texture2D* ours = Ours(texture);
    return ours == nullptr ? nullptr : ours->SharedSurface();
}

HRESULT CreateStorageOver(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc, SharedPixelBlock block,
                          TextureStorage& storage) {
    return SurfaceOver(device, desc, std::move(block), raster::PixelLayout::B8G8R8A8, storage);
}

HRESULT CreateTextureOn(ID3D11Device* device, const TextureStorage& storage, ComPtr<ID3D11Texture2D>& texture) {
    texture.Reset();
    Device* owner = Device::FromUnknown(device);
    if (owner == nullptr || storage == nullptr) return E_INVALIDARG;
    texture = Texture2D::Open(*owner, storage);
    return S_OK;
}

bool Retarget(ID3D11Texture2D* texture, const TextureStorage& storage) {
    Texture2D* ours = Ours(texture);
    if (ours == nullptr || storage == nullptr) return false;
    const D3D11_TEXTURE2D_DESC& now = ours->Surface().Desc();
    const D3D11_TEXTURE2D_DESC& next = storage->Desc();
    const bool same = now.Width == next.Width && now.Height == next.Height && now.Format == next.Format &&
                      now.BindFlags == next.BindFlags && now.Usage == next.Usage &&
                      now.CPUAccessFlags == next.CPUAccessFlags && now.MiscFlags == next.MiscFlags &&
                      now.MipLevels == next.MipLevels && now.ArraySize == next.ArraySize;
    if (!same) return false;
    ours->Retarget(storage);
    return true;
}

bool ReadPixels(ID3D11Texture2D* texture, TexturePixels& pixels) {
    const Texture2D* ours = Ours(texture);
    if (ours == nullptr) return false;
    pixels = PixelsOf(ours->Surface());
    return true;
}

TextureWrite::TextureWrite(ID3D11Texture2D* texture) : texture_(Ours(texture)) {
    if (texture_ != nullptr) pixels_ = PixelsOf(texture_->Surface());
}

void TextureWrite::Written(const RECT& rect) {
    texture_->Surface().Writes().Record(raster::PixelRect{rect.left, rect.top, rect.right, rect.bottom});
}

void TextureWrite::WrittenWhole() { texture_->Surface().Writes().RecordWhole(); }

WriteMark MarkNow(ID3D11Texture2D* texture) {
    const Texture2D* ours = Ours(texture);
    return ours == nullptr ? WriteMark{} : MarkNow(ours->SharedSurface());
}

WriteMark MarkNow(const TextureStorage& storage) {
    if (storage == nullptr) return WriteMark{};
    return WriteMark{storage->Id(), storage->Writes().Version()};
}

bool WrittenSince(ID3D11Texture2D* texture, const WriteMark& since, std::vector<raster::PixelRect>& rects,
                  WriteMark& now) {
    now = MarkNow(texture);
    if (now.storage == 0 || now.storage != since.storage) return false;
    return Ours(texture)->Surface().Writes().ChangedSince(since.version, rects, now.version);
}

bool ReferencedBeyond(ID3D11Texture2D* texture, ULONG ownReferences) {
    const Texture2D* ours = Ours(texture);
    if (ours == nullptr) return false;
    const ULONG publicReferences = ours->PublicReferenceCount();
    // Every view, held or only bound, keeps one internal reference on its
    // texture; the public phase keeps one more.
    const uint32_t views = ours->InternalReferenceCount() - (publicReferences > 0 ? 1u : 0u);
    return publicReferences > ownReferences || views > 0;
}

HRESULT QueryTexture(ID3D11Texture2D* texture, REFIID riid, void** object) {
    Texture2D* ours = Ours(texture);
    if (ours == nullptr) return E_NOINTERFACE;
    return ours->InternalQueryInterface(riid, object);
}

}  // namespace platform::d3d11::interop
