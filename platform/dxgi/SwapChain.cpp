#include "SwapChain.h"

#include <algorithm>

#include "com/HresultGuard.h"
#include "com/PlannedFailure.h"
#include "win32/WindowAccess.h"
#include "com/RawValue.h"
#include "seam/Trace.h"

namespace platform::dxgi {

using Microsoft::WRL::ComPtr;

namespace {

constexpr UINT kMaxBuffers = 16;

bool IsFlipModel(DXGI_SWAP_EFFECT effect) {
    return effect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL || effect == DXGI_SWAP_EFFECT_FLIP_DISCARD;
}

bool IsSwapChainFormat(DXGI_FORMAT format) {
    return format == DXGI_FORMAT_B8G8R8A8_UNORM || format == DXGI_FORMAT_R8G8B8A8_UNORM;
}

bool ValidBufferCount(DXGI_SWAP_EFFECT effect, UINT count) {
    return count >= (IsFlipModel(effect) ? 2u : 1u) && count <= kMaxBuffers;
}

D3D11_TEXTURE2D_DESC BackBufferDesc(const DXGI_SWAP_CHAIN_DESC1& desc) {
    D3D11_TEXTURE2D_DESC texture{};
    texture.Width = desc.Width;
    texture.Height = desc.Height;
    texture.MipLevels = 1;
    texture.ArraySize = 1;
    texture.Format = desc.Format;
    texture.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
    texture.Usage = D3D11_USAGE_DEFAULT;
    texture.BindFlags = D3D11_BIND_RENDER_TARGET;
    if (desc.BufferUsage & DXGI_USAGE_SHADER_INPUT) texture.BindFlags |= D3D11_BIND_SHADER_RESOURCE;
    return texture;
}

}  // namespace

HRESULT SwapChain::Validate(const DXGI_SWAP_CHAIN_DESC1& desc) {
    switch (com::RawValue(desc.SwapEffect)) {
        case DXGI_SWAP_EFFECT_DISCARD:
        case DXGI_SWAP_EFFECT_SEQUENTIAL:
        case DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL:
        case DXGI_SWAP_EFFECT_FLIP_DISCARD: break;
        default: return DXGI_ERROR_INVALID_CALL;
    }
    if (!ValidBufferCount(desc.SwapEffect, desc.BufferCount)) return DXGI_ERROR_INVALID_CALL;
    if (desc.SampleDesc.Count != 1 || desc.SampleDesc.Quality != 0) return DXGI_ERROR_INVALID_CALL;
    if (!IsSwapChainFormat(desc.Format) || desc.Stereo) return DXGI_ERROR_INVALID_CALL;
    // The host window stretches what it is given: that is the one scaling.
    if (com::RawValue(desc.Scaling) != DXGI_SCALING_STRETCH) return DXGI_ERROR_INVALID_CALL;
    const uint32_t alphaMode = com::RawValue(desc.AlphaMode);
    if (alphaMode != DXGI_ALPHA_MODE_UNSPECIFIED && alphaMode != DXGI_ALPHA_MODE_IGNORE) {
        return DXGI_ERROR_INVALID_CALL;
    }
    return S_OK;
}

SwapChain::SwapChain(ComPtr<ID3D11Device> device, ComPtr<Factory> factory, HWND window,
                     const DXGI_SWAP_CHAIN_DESC1& desc)
    : device_(std::move(device)), factory_(std::move(factory)), window_(window), desc_(desc) {}

HRESULT SwapChain::Create(ComPtr<ID3D11Device> device, ComPtr<Factory> factory, HWND window,
                          const DXGI_SWAP_CHAIN_DESC1& desc, ComPtr<SwapChain>& swapChain) {
    ComPtr<SwapChain> created;
    created.Attach(new SwapChain(std::move(device), std::move(factory), window, desc));
    const HRESULT hr = created->MakeBackBuffer(desc, created->backBuffer_);
    if (FAILED(hr)) return hr;
    swapChain = std::move(created);
    return S_OK;
}

HRESULT SwapChain::MakeBackBuffer(const DXGI_SWAP_CHAIN_DESC1& desc, ComPtr<ID3D11Texture2D>& buffer) {
    if (TakeWindowBuffers(desc)) return d3d11::interop::CreateTextureOn(device_.Get(), windowBuffers_.Drawing(), buffer);
    const HRESULT hr = d3d11::interop::CreateTexture(device_.Get(), BackBufferDesc(desc), buffer);
    if (SUCCEEDED(hr)) ownStorage_ = d3d11::interop::StorageOf(buffer.Get());
    return hr;
}

bool SwapChain::TakeWindowBuffers(const DXGI_SWAP_CHAIN_DESC1& desc) {
    windowBuffers_.Release();
    const std::shared_ptr<IHostWindow> window = win32::HostWindowOf(window_);
    if (window == nullptr) return false;
    uint32_t clientWidth = 0;
    uint32_t clientHeight = 0;
    window->GetClientSize(clientWidth, clientHeight);
    // Only a flip model leaves the back buffer's contents to the swap chain
    // after a present; the window's buffers hold whatever it showed last.
    const bool fits = IsFlipModel(desc.SwapEffect) && desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM &&
                      clientWidth == desc.Width && clientHeight == desc.Height;
    if (!fits || !windowBuffers_.Take(*window, device_.Get(), BackBufferDesc(desc))) return false;
    // Not needed while the window's buffers are drawn into; made again should they go.
    ownStorage_.reset();
    return true;
}

HRESULT SwapChain::GetParent(REFIID riid, void** ppParent) {
    return com::GuardHr([&]() -> HRESULT {
        if (ppParent == nullptr) return E_INVALIDARG;
        *ppParent = nullptr;
        return factory_->QueryInterface(riid, ppParent);
    });
}

HRESULT SwapChain::GetDevice(REFIID riid, void** ppDevice) {
    return com::GuardHr([&]() -> HRESULT {
        if (ppDevice == nullptr) return E_INVALIDARG;
        *ppDevice = nullptr;
        return device_->QueryInterface(riid, ppDevice);
    });
}

HRESULT SwapChain::Present(UINT SyncInterval, UINT Flags) {
    return com::GuardHr([&]() -> HRESULT {
        if (device_->GetDeviceRemovedReason() != S_OK) return DXGI_ERROR_DEVICE_REMOVED;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGISwapChain::Present", hr)) return hr;
        if (SyncInterval > 4 || (Flags & ~DXGI_PRESENT_TEST) != 0) return DXGI_ERROR_INVALID_CALL;
        // A window that is gone shows nothing, as a hidden one.
        const std::shared_ptr<IHostWindow> window = win32::HostWindowOf(window_);
        if (window == nullptr || !window->IsVisible()) return DXGI_STATUS_OCCLUDED;
        if (Flags & DXGI_PRESENT_TEST) return S_OK;
        for (UINT i = 0; i < SyncInterval; ++i) window->WaitForVerticalBlank();
        if (windowBuffers_.Held() && windowBuffers_.Present(*window, backBuffer_.Get())) return S_OK;

        d3d11::interop::TexturePixels pixels;
        if (!d3d11::interop::ReadPixels(backBuffer_.Get(), pixels)) return E_FAIL;
        const uint32_t width = pixels.width;
        const uint32_t height = pixels.height;
        if (pixels.layout == raster::PixelLayout::B8G8R8A8) {
            PresentBackBuffer(*window, pixels);
            FollowWindow();
            return S_OK;
        }
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        if (converted_.size() < rowBytes * height) converted_.resize(rowBytes * height);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* from = pixels.data + static_cast<size_t>(y) * pixels.rowPitch;
            uint8_t* to = converted_.data() + y * rowBytes;
            for (uint32_t x = 0; x < width; ++x, from += 4, to += 4) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
                to[3] = from[3];
            }
        }
        window->Present(ConstPixelBlock{converted_.data(), static_cast<uint32_t>(rowBytes), width, height});
        return S_OK;
    });
}

void SwapChain::PresentBackBuffer(IHostWindow& window, const d3d11::interop::TexturePixels& pixels) {
    // What was drawn since the last present of this buffer goes along as a
    // hint; a log that no longer reaches back, or another buffer, sends none.
    changedRects_.clear();
    d3d11::interop::WriteMark now;
    const bool known = d3d11::interop::WrittenSince(backBuffer_.Get(), presented_, changedRects_, now);
    if (known) {
        changedHint_.clear();
        for (const raster::PixelRect& rect : changedRects_) changedHint_.push_back(RECT{rect.x0, rect.y0, rect.x1, rect.y1});
        window.PresentChanged(ConstPixelBlock{pixels.data, pixels.rowPitch, pixels.width, pixels.height},
                              changedHint_.data(), static_cast<uint32_t>(changedHint_.size()));
    } else {
        window.Present(ConstPixelBlock{pixels.data, pixels.rowPitch, pixels.width, pixels.height});
    }
    presented_ = now;
}

void SwapChain::FollowWindow() {
    if (TakeWindowBuffers(desc_)) {
        d3d11::interop::Retarget(backBuffer_.Get(), windowBuffers_.Drawing());
        return;
    }
    if (ownStorage_ == nullptr) {
        ComPtr<ID3D11Texture2D> own;
        if (FAILED(d3d11::interop::CreateTexture(device_.Get(), BackBufferDesc(desc_), own))) return;
        ownStorage_ = d3d11::interop::StorageOf(own.Get());
    }
    d3d11::interop::Retarget(backBuffer_.Get(), ownStorage_);
}

HRESULT SwapChain::GetBuffer(UINT Buffer, REFIID riid, void** ppSurface) {
    return com::GuardHr([&]() -> HRESULT {
        if (ppSurface == nullptr) return E_INVALIDARG;
        *ppSurface = nullptr;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGISwapChain::GetBuffer", hr)) return hr;
        // Only buffer 0 can be reached, as with the discard and flip models.
        if (Buffer != 0) return DXGI_ERROR_INVALID_CALL;
        return d3d11::interop::QueryTexture(backBuffer_.Get(), riid, ppSurface);
    });
}

HRESULT SwapChain::GetDesc(DXGI_SWAP_CHAIN_DESC* pDesc) {
    if (pDesc == nullptr) return E_INVALIDARG;
    *pDesc = DXGI_SWAP_CHAIN_DESC{};
    pDesc->BufferDesc.Width = desc_.Width;
    pDesc->BufferDesc.Height = desc_.Height;
    pDesc->BufferDesc.Format = desc_.Format;
    pDesc->SampleDesc = desc_.SampleDesc;
    pDesc->BufferUsage = desc_.BufferUsage;
    pDesc->BufferCount = desc_.BufferCount;
    pDesc->OutputWindow = window_;
    pDesc->Windowed = TRUE;
    pDesc->SwapEffect = desc_.SwapEffect;
    pDesc->Flags = desc_.Flags;
    return S_OK;
}

HRESULT SwapChain::GetDesc1(DXGI_SWAP_CHAIN_DESC1* pDesc) {
    if (pDesc == nullptr) return E_INVALIDARG;
    *pDesc = desc_;
    return S_OK;
}

HRESULT SwapChain::ResizeBuffers(UINT BufferCount, UINT Width, UINT Height, DXGI_FORMAT NewFormat,
                                 UINT SwapChainFlags) {
    return com::GuardHr([&]() -> HRESULT {
        if (device_->GetDeviceRemovedReason() != S_OK) return DXGI_ERROR_DEVICE_REMOVED;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGISwapChain::ResizeBuffers", hr)) return hr;
        DXGI_SWAP_CHAIN_DESC1 resized = desc_;
        if (BufferCount != 0) resized.BufferCount = BufferCount;
        if (NewFormat != DXGI_FORMAT_UNKNOWN) resized.Format = NewFormat;
        resized.Flags = SwapChainFlags;
        if (!ValidBufferCount(resized.SwapEffect, resized.BufferCount) || !IsSwapChainFormat(resized.Format)) {
            TraceLine(TraceArea::Dxgi, "IDXGISwapChain::ResizeBuffers refused %u buffers of format %u",
                      resized.BufferCount, static_cast<unsigned>(resized.Format));
            return DXGI_ERROR_INVALID_CALL;
        }
        // Every reference to the back buffer but the swap chain's own forbids
        // the resize: the application's, its views', and the context's
        // bindings of those views, which outlive the views it let go.
        if (d3d11::interop::ReferencedBeyond(backBuffer_.Get(), 1)) {
            TraceLine(TraceArea::Dxgi, "IDXGISwapChain::ResizeBuffers refused: the back buffer is still referenced");
            return DXGI_ERROR_INVALID_CALL;
        }
        if (Width == 0 || Height == 0) {
            uint32_t clientWidth = 0;
            uint32_t clientHeight = 0;
            if (const std::shared_ptr<IHostWindow> window = win32::HostWindowOf(window_)) {
                window->GetClientSize(clientWidth, clientHeight);
            }
            if (Width == 0) Width = std::max<uint32_t>(clientWidth, 1);
            if (Height == 0) Height = std::max<uint32_t>(clientHeight, 1);
        }
        resized.Width = Width;
        resized.Height = Height;
        ComPtr<ID3D11Texture2D> buffer;
        if (FAILED(hr = MakeBackBuffer(resized, buffer))) return hr;
        backBuffer_ = std::move(buffer);
        desc_ = resized;
        return S_OK;
    });
}

}  // namespace platform::dxgi
