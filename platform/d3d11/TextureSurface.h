// The storage behind a 2D texture: its description, its pixels and, for
// shared textures, the shared handle and keyed mutex. Every texture object
// opened on the same shared surface (on any device) holds the same one.
#pragma once

#include <cstdint>
#include <memory>

#include <d3d11.h>

#include "KeyedMutex.h"
#include "WriteLog.h"
#include "raster/PixelStorage.h"

namespace platform::d3d11 {

class TextureSurface {
public:
    // Zero-filled pixels; throws std::bad_alloc. A shared or keyed-mutex
    // description also registers a shared handle.
    static std::shared_ptr<TextureSurface> Create(const D3D11_TEXTURE2D_DESC& desc);
    ~TextureSurface();
    TextureSurface(const TextureSurface&) = delete;
    TextureSurface& operator=(const TextureSurface&) = delete;

    const D3D11_TEXTURE2D_DESC& Desc() const { return desc_; }
    uint8_t* Pixels() const { return pixels_.get(); }
    uint8_t* Row(uint32_t y) const { return pixels_.get() + static_cast<size_t>(y) * pitch_; }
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

    D3D11_TEXTURE2D_DESC desc_;
    uint32_t pitch_;
    raster::PixelStorage pixels_;
    std::unique_ptr<KeyedMutex> keyedMutex_;
    HANDLE sharedHandle_ = nullptr;
    uint64_t id_;
    mutable WriteLog writes_;
};

}  // namespace platform::d3d11
