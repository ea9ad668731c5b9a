#include "WindowBackBuffers.h"

namespace platform::dxgi {

namespace interop = d3d11::interop;

bool WindowBackBuffers::Take(IHostWindow& window, ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc) {
    Release();
    PresentationStorage offered;
    if (!window.OfferStorage(desc.Width, desc.Height, offered) || offered.buffers.empty()) return false;
    for (SharedPixelBlock& block : offered.buffers) {
        interop::TextureStorage storage;
        if (FAILED(interop::CreateStorageOver(device, desc, std::move(block), storage))) {
            Release();
            return false;
        }
        // A buffer's log counts from here: nothing was drawn into it yet.
        handedOver_.push_back(interop::MarkNow(storage));
        storages_.push_back(std::move(storage));
    }
    generation_ = offered.generation;
    drawing_ = 0;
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
        next >= storages_.size() || !interop::Retarget(backBuffer, storages_[next])) {
        return false;
    }
    handedOver_[drawing_] = now;
    drawing_ = next;
    return true;
}

void WindowBackBuffers::Release() {
    storages_.clear();
    handedOver_.clear();
    drawing_ = 0;
    generation_ = 0;
}

}  // namespace platform::dxgi
