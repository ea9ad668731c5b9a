// The one way from DXGI (and from tests beside the device) into this device:
// what swap chains and output duplications need of it beyond the Direct3D 11
// API. Nothing else of the device's classes is visible outside it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <d3d11.h>
#include <wrl/client.h>

#include "pixels/SharedPixelBlock.h"
#include "raster/RasterMath.h"
#include "raster/RasterTypes.h"

namespace platform::d3d11 {
class Texture2D;
class TextureSurface;
}

namespace platform::d3d11::interop {

// One texture's pixels, as the rasterizer draws into them: `height` rows of
// `width` 4-byte pixels, row r at `data + r * rowPitch` (at least width * 4),
// in the byte order `layout` names (B8G8R8X8: the alpha byte is undefined
// and reads as 0xFF). They stay valid while the texture, or any
// texture opened on the same shared surface, is alive. Access is not
// synchronised: writers and readers agree by the keyed mutex or by staying on
// the thread that uses the owning device.
using TexturePixels = raster::RenderTarget;

// Our device behind `object` (the object itself, or what it answers for
// ID3D11Device); null for anything else.
Microsoft::WRL::ComPtr<ID3D11Device> DeviceBehind(IUnknown* object);

// A texture that DXGI makes on `device` (a back buffer, a duplication's
// frame): checked as CreateTexture2D checks it, but not an application's
// call, so no planned fault applies. The HRESULT of the check; throws
// std::bad_alloc. E_INVALIDARG for a device that is not ours.
HRESULT CreateTexture(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc,
                      Microsoft::WRL::ComPtr<ID3D11Texture2D>& texture);
// The same over storage made outside the device (a host's frame buffer),
// whose alpha byte is not stored: every read of the texture sees alpha 0xFF,
// while its description keeps `desc.Format`. The texture and its copies keep
// `storage.owner`. E_INVALIDARG also when `storage` does not hold `desc`'s
// 4-byte pixels, or `desc` is shared or not B8G8R8A8.
HRESULT CreateTextureOver(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc, SharedPixelBlock storage,
                          Microsoft::WRL::ComPtr<ID3D11Texture2D>& texture);

// The storage behind a texture, held apart from any texture object, so that
// a swap chain can point its one back buffer at one storage after another.
using TextureStorage = std::shared_ptr<TextureSurface>;
// What `texture` is drawn into now; null for foreign textures.
TextureStorage StorageOf(ID3D11Texture2D* texture);
// Storage of `desc` over a window's presentation buffer, each pixel's four
// bytes kept as written: checked as CreateTexture checks. E_INVALIDARG also
// when `block` does not hold those pixels, or `desc` is shared or not
// B8G8R8A8.
HRESULT CreateStorageOver(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc, SharedPixelBlock block,
                          TextureStorage& storage);
// A texture on `device` drawn into `storage`; E_INVALIDARG for a foreign
// device or no storage.
HRESULT CreateTextureOn(ID3D11Device* device, const TextureStorage& storage,
                        Microsoft::WRL::ComPtr<ID3D11Texture2D>& texture);
// Points `texture`, with its views and bindings, at `storage`, which must
// have its description; false (nothing changed) otherwise.
bool Retarget(ID3D11Texture2D* texture, const TextureStorage& storage);

// False (pixels untouched) for null or foreign textures.
bool ReadPixels(ID3D11Texture2D* texture, TexturePixels& pixels);

// A write into a texture from outside the device. What is written must be
// logged, or the device's incremental redraw will not see it.
class TextureWrite {
public:
    explicit TextureWrite(ID3D11Texture2D* texture);
    // False for null or foreign textures; nothing else may be called then.
    bool IsOpen() const { return texture_ != nullptr; }
    const TexturePixels& Pixels() const { return pixels_; }
    // Logs `rect` (texture coordinates; cut to the texture) as written.
    void Written(const RECT& rect);
    void WrittenWhole();

private:
    Texture2D* texture_ = nullptr;
    TexturePixels pixels_;
};

// Where the write log of a texture's storage stood.
struct WriteMark {
    uint64_t storage = 0;  // 0 for no storage
    uint64_t version = 0;
};
WriteMark MarkNow(ID3D11Texture2D* texture);
WriteMark MarkNow(const TextureStorage& storage);
// Appends the rectangles written since `since` to `rects` and gives the mark
// they lead up to; false when `since` is of another storage or the log no
// longer reaches back that far (treat everything as changed).
bool WrittenSince(ID3D11Texture2D* texture, const WriteMark& since, std::vector<raster::PixelRect>& rects,
                  WriteMark& now);

// Whether anything beyond `ownReferences` public references holds `texture`:
// more references of the application, a view on it (held by the application,
// or only bound to the context), as the runtime counts direct and indirect
// references. False for foreign textures.
bool ReferencedBeyond(ID3D11Texture2D* texture, ULONG ownReferences);
// QueryInterface for the layer's own use (IDXGISwapChain::GetBuffer),
// outside the fault plan.
HRESULT QueryTexture(ID3D11Texture2D* texture, REFIID riid, void** object);

}  // namespace platform::d3d11::interop
