// The storage behind a 2D texture: its description, its pixels and, for
// shared textures, the shared handle and keyed mutex. Every texture object
// opened on the same shared surface (on any device) holds the same one.
#pragma once

#include <cstdint>
#include <memory>

#include <d3d11.h>

#include "KeyedMutex.h"
#include "WriteLog.h"
#include "pixels/SharedPixelBlock.h"
#include "raster/PixelStorage.h"
#include "raster/TextureSampling.h"

namespace platform::d3d11 {

class TextureSurface {
public:
    // Zero-filled pixels; throws std::bad_alloc. A shared or keyed-mutex
    // description also registers a shared handle.
    static std::shared_ptr<TextureSurface> Create(const D3D11_TEXTURE2D_DESC& desc);
    // Over storage made outside the device; it stays alive while the surface
    // does. `layout` is B8G8R8X8 for storage whose alpha byte is not stored
    // (a host's frame buffer), B8G8R8A8 for storage that keeps all four
    // bytes (a window's presentation buffer). `storage` must be as large as
    // `desc` (4-byte pixels); not shared.
    static std::shared_ptr<TextureSurface> CreateOver(const D3D11_TEXTURE2D_DESC& desc, SharedPixelBlock storage,
                                                      raster::PixelLayout layout);
    ~TextureSurface();
    TextureSurface(const TextureSurface&) = delete;
    TextureSurface& operator=(const TextureSurface&) = delete;

    const D3D11_TEXTURE2D_DESC& Desc() const { return desc_; }
    uint8_t* Pixels() const { return pixels_; }
    uint8_t* Row(uint32_t y) const { return pixels_ + static_cast<size_t>(y) * pitch_; }
    // The byte order of the pixels as the rasterizer reads them.
    raster::PixelLayout Layout() const { return layout_; }
    uint32_t RowPitch() const { return pitch_; }
    uint32_t RowBytes() const { return desc_.Width * 4; }
    // Null unless created with D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX.
    KeyedMutex* Mutex() const { return keyedMutex_.get(); }
    // Null unless shared.
    HANDLE SharedHandle() const { return sharedHandle_; }
    // Unique for the life of the process, unlike the storage's address.
    uint64_t Id() const { return id_; }
    // Every write to the pixels is logged here (see WriteLog.h).
    WriteLog& Writes() const { return writes_; }

private:
    explicit TextureSurface(const D3D11_TEXTURE2D_DESC& desc);
    TextureSurface(const D3D11_TEXTURE2D_DESC& desc, SharedPixelBlock storage, raster::PixelLayout layout);

    D3D11_TEXTURE2D_DESC desc_;
    uint32_t pitch_;
    raster::PixelStorage ownStorage_;  // empty over outside storage
    SharedPixelBlock outsideStorage_;
    uint8_t* pixels_;
    raster::PixelLayout layout_;
    std::unique_ptr<KeyedMutex> keyedMutex_;
    HANDLE sharedHandle_ = nullptr;
    uint64_t id_;
    mutable WriteLog writes_;
};

}  // namespace platform::d3d11
