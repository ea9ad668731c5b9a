// A swap chain's back buffer drawn straight into the buffers its window
// offers, so that nothing is copied on the way to the window. The one
// back-buffer texture is pointed at the buffer to draw into next after each
// present; each buffer is a storage of its own with its own write log, so the
// device's incremental redraw brings each one up from the image it last held,
// and the window hears what was drawn into it since it last had it.
#pragma once

#include <cstdint>
#include <vector>

#include <d3d11.h>

#include "d3d11/DxgiInterop.h"
#include "seam/HostWindows.h"

namespace platform::dxgi {

class WindowBackBuffers {
public:
    // Takes the window's buffers as storage of `desc` on `device`; false
    // (nothing held) when the window offers none.
    bool Take(IHostWindow& window, ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc);
    bool Held() const { return !storages_.empty(); }
    // The buffer to draw into now, while held.
    const d3d11::interop::TextureStorage& Drawing() const { return storages_[drawing_]; }
    // Hands the buffer drawn into (`backBuffer` points at it) to the window
    // and points the back buffer at the next; false when the window no longer takes these buffers (then
    // the back buffer still holds the image, for the caller to show).
    bool Present(IHostWindow& window, ID3D11Texture2D* backBuffer);
    // Lets go of the window's buffers (the caller points the back buffer elsewhere).
    void Release();

private:
    uint64_t generation_ = 0;
    std::vector<d3d11::interop::TextureStorage> storages_;
    // Where each buffer's write log stood when it was last handed over.
    std::vector<d3d11::interop::WriteMark> handedOver_;
    uint32_t drawing_ = 0;
    std::vector<raster::PixelRect> changedRects_;
    std::vector<RECT> changedHint_;
};

}  // namespace platform::dxgi
