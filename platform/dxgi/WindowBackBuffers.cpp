#include "WindowBackBuffers.h"

namespace platform::dxgi {

namespace interop = d3d11::interop;

bool WindowBackBuffers::Take(IHostWindow& window, ID3D11Texture2D* backBuffer, uint32_t width, uint32_t height) {
    Release();
    PresentationStorage offered;
    if (!window.OfferStorage(width, height, offered) || offered.buffers.empty()) return false;
    for (SharedPixelBlock& block : offered.buffers) {
        interop::TextureStorage storage;
        if (FAILED(interop::CreateStorageOver(backBuffer, std::move(block), storage))) {
            Release();
            return false;
        }
        storages_.push_back(std::move(storage));
    }
    handedOver_.assign(storages_.size(), interop::WriteMark{});
    generation_ = offered.generation;
    if (!PointAt(backBuffer, 0)) {
        Release();
        return false;
    }
    return true;
}

bool WindowBackBuffers::PointAt(ID3D11Texture2D* backBuffer, uint32_t index) {
    if (!interop::Retarget(backBuffer, storages_[index])) return false;
    drawing_ = index;
    // A buffer's log counts from its first use.
    if (handedOver_[index].storage == 0) handedOver_[index] = interop::MarkNow(backBuffer);
    return true;
}

bool WindowBackBuffers::Present(IHostWindow& window, ID3D11Texture2D* backBuffer) {
    changedRects_.clear();
    interop::WriteMark now;
    const bool known = interop::WrittenSince(backBuffer, handedOver_[drawing_], changedRects_, now);
    changedHint_.clear();
    for (const raster::PixelRect& rect : changedRects_) changedHint_.push_back(RECT{rect.x0, rect.y0, rect.x1, rect.y1});
    uint32_t next = 0;
    if (!window.PresentStored(generation_, drawing_, known ? changedHint_.data() : nullptr,
                              static_cast<uint32_t>(changedHint_.size()), next) ||
        next >= storages_.size()) {
        return false;
    }
    handedOver_[drawing_] = now;
    return PointAt(backBuffer, next);
}

void WindowBackBuffers::Release() {
    storages_.clear();
    handedOver_.clear();
    drawing_ = 0;
    generation_ = 0;
}

}  // namespace platform::dxgi
