#include "TextureSurface.h"

#include <atomic>

#include "SharedHandleTable.h"

namespace platform::d3d11 {

namespace {

// Rows start on 64-byte boundaries, as GPU allocations do, so callers that
// assume a pitch of width * 4 show up in tests.
constexpr uint32_t kRowAlignment = 64;

std::atomic<uint64_t> lastSurfaceId{0};

uint64_t NextSurfaceId() { return lastSurfaceId.fetch_add(1, std::memory_order_relaxed) + 1; }

raster::PixelLayout LayoutOf(DXGI_FORMAT format) {
    return format == DXGI_FORMAT_R8G8B8A8_UNORM ? raster::PixelLayout::R8G8B8A8 : raster::PixelLayout::B8G8R8A8;
}

}  // namespace

TextureSurface::TextureSurface(const D3D11_TEXTURE2D_DESC& desc)
    : desc_(desc),
      pitch_((desc.Width * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment),
      ownStorage_(raster::AllocatePixelStorage(static_cast<size_t>(pitch_) * desc.Height)),
      pixels_(ownStorage_.get()),
      layout_(LayoutOf(desc.Format)),
      id_(NextSurfaceId()),
      writes_(desc.Width, desc.Height) {
    if (desc.MiscFlags & D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX) keyedMutex_ = std::make_unique<KeyedMutex>();
}

TextureSurface::TextureSurface(const D3D11_TEXTURE2D_DESC& desc, SharedPixelBlock storage,
                               raster::PixelLayout layout)
    : desc_(desc),
      pitch_(storage.pixels.rowPitch),
      outsideStorage_(std::move(storage)),
      pixels_(outsideStorage_.pixels.data),
      layout_(layout),
      id_(NextSurfaceId()),
      writes_(desc.Width, desc.Height) {}

std::shared_ptr<TextureSurface> TextureSurface::CreateOver(const D3D11_TEXTURE2D_DESC& desc,
                                                           SharedPixelBlock storage, raster::PixelLayout layout) {
    return std::shared_ptr<TextureSurface>(new TextureSurface(desc, std::move(storage), layout));
}

std::shared_ptr<TextureSurface> TextureSurface::Create(const D3D11_TEXTURE2D_DESC& desc) {
    std::shared_ptr<TextureSurface> surface(new TextureSurface(desc));
    if (desc.MiscFlags & (D3D11_RESOURCE_MISC_SHARED | D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX)) {
        surface->sharedHandle_ = SharedHandleTable::Instance().Register(surface);
    }
    return surface;
}

TextureSurface::~TextureSurface() {
    if (sharedHandle_ != nullptr) SharedHandleTable::Instance().Unregister(sharedHandle_);
}

}  // namespace platform::d3d11
