// A swap chain on a window: one back buffer that Present hands to the host
// window, which shows it stretched to the client area. A flip-model back
// buffer of the window's size is drawn straight into the window's own
// buffers where it offers them (WindowBackBuffers); otherwise into storage of
// its own, whose pixels the window copies.
#pragma once

#include <vector>

#include <dxgi1_2.h>
#include <wrl/client.h>

#include "Factory.h"
#include "WindowBackBuffers.h"
#include "com/ComObject.h"
#include "d3d11/DxgiInterop.h"
#include "seam/Host.h"

namespace platform::dxgi {

class SwapChain final : public com::ComObject<IDXGISwapChain1> {
public:
    // DXGI_ERROR_INVALID_CALL for what a swap chain on a window cannot be.
    static HRESULT Validate(const DXGI_SWAP_CHAIN_DESC1& desc);
    // `desc` valid, with the size filled in; E_INVALIDARG when the device
    // cannot make such a back buffer.
    static HRESULT Create(Microsoft::WRL::ComPtr<ID3D11Device> device, Microsoft::WRL::ComPtr<Factory> factory, HWND window,
                          const DXGI_SWAP_CHAIN_DESC1& desc, Microsoft::WRL::ComPtr<SwapChain>& swapChain);

    // IDXGIObject, IDXGIDeviceSubObject
    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** ppParent) override;
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** ppDevice) override;
    // IDXGISwapChain, IDXGISwapChain1
    HRESULT STDMETHODCALLTYPE Present(UINT SyncInterval, UINT Flags) override;
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT Buffer, REFIID riid, void** ppSurface) override;
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_SWAP_CHAIN_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT BufferCount, UINT Width, UINT Height, DXGI_FORMAT NewFormat,
                                            UINT SwapChainFlags) override;
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* pDesc) override;

private:
    SwapChain(Microsoft::WRL::ComPtr<ID3D11Device> device, Microsoft::WRL::ComPtr<Factory> factory, HWND window,
              const DXGI_SWAP_CHAIN_DESC1& desc);

    // Drawn into the window's buffers where it offers them, else into
    // storage of its own.
    HRESULT MakeBackBuffer(const DXGI_SWAP_CHAIN_DESC1& desc, Microsoft::WRL::ComPtr<ID3D11Texture2D>& buffer);
    // The window's buffers for a back buffer of `desc`, when it has the
    // client area's size and the window offers them.
    bool TakeWindowBuffers(const DXGI_SWAP_CHAIN_DESC1& desc);
    void PresentBackBuffer(IHostWindow& window, const d3d11::interop::TexturePixels& pixels);
    // Points the back buffer at the window's buffers when they can be had
    // for its size, else at its own storage.
    void FollowWindow();

    // Declared first so that it is released last.
    const Microsoft::WRL::ComPtr<ID3D11Device> device_;
    const Microsoft::WRL::ComPtr<Factory> factory_;
    const HWND window_;
    DXGI_SWAP_CHAIN_DESC1 desc_;
    Microsoft::WRL::ComPtr<ID3D11Texture2D> backBuffer_;
    // The back buffer's storage when not drawn into the window's buffers
    // (none while it is).
    d3d11::interop::TextureStorage ownStorage_;
    WindowBackBuffers windowBuffers_;
    std::vector<uint8_t> converted_;  // R8G8B8A8 back buffers, reordered for the host
    // The back buffer handed to the window last and where its write log stood then.
    d3d11::interop::WriteMark presented_;
    std::vector<raster::PixelRect> changedRects_;
    std::vector<RECT> changedHint_;
};

}  // namespace platform::dxgi
