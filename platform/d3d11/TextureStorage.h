// Internal access to the pixel storage behind this layer's 2D textures, for
// the components that sit beside the device (output duplication, the
// rasterizer glue, tests). Not part of the Direct3D 11 API.
#pragma once

#include <cstdint>

#include <d3d11.h>

namespace platform::d3d11 {

// One texture's pixels: `height` rows of `width` 4-byte pixels, row r at
// `data + r * rowPitch`. For B8G8R8A8_UNORM a pixel is the bytes B, G, R, A
// (0xAARRGGBB read as a little-endian 32-bit value); R8G8B8A8_UNORM keeps
// R, G, B, A. `rowPitch` is at least width * 4 and may be larger.
struct TextureStorageView {
    uint8_t* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
};

// Fills `view` when `texture` is one of our textures; false (view untouched)
// for null or foreign objects. The storage stays valid while the texture, or
// any texture opened on the same shared surface, is alive. Access is not
// synchronised: writers and readers agree by the keyed mutex or by staying on
// the thread that uses the owning device. Whoever asks may write, so the
// whole texture counts as changed for the device's incremental redraw.
bool GetTextureStorage(ID3D11Texture2D* texture, TextureStorageView& view);

// True when `object` is (or answers QueryInterface for) one of our devices.
bool IsOwnDevice(IUnknown* object);

}  // namespace platform::d3d11
