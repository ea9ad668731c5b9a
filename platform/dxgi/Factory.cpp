#include "Factory.h"

#include <algorithm>

#include "Adapter.h"
#include "OcclusionRegistry.h"
#include "SwapChain.h"
#include "com/HresultGuard.h"
#include "com/PlannedFailure.h"
#include "d3d11/DxgiInterop.h"
#include "seam/Trace.h"
#include "win32/WindowAccess.h"

namespace platform::dxgi {

using Microsoft::WRL::ComPtr;

ComPtr<Factory> Factory::Create() {
    ComPtr<Factory> factory;
    factory.Attach(new Factory);
    return factory;
}

Factory::~Factory() {
    for (DWORD cookie : cookies_) OcclusionRegistry::Instance().Unregister(cookie);
}

HRESULT Factory::GetParent(REFIID, void** ppParent) {
    if (ppParent == nullptr) return E_INVALIDARG;
    *ppParent = nullptr;
    return E_NOINTERFACE;
}

HRESULT Factory::EnumAdapters(UINT Adapter, IDXGIAdapter** ppAdapter) {
    return com::GuardHr([&]() -> HRESULT {
        if (ppAdapter == nullptr) return E_INVALIDARG;
        *ppAdapter = nullptr;
        if (Adapter != 0) return DXGI_ERROR_NOT_FOUND;
        *ppAdapter = Adapter::Create(this).Detach();
        return S_OK;
    });
}

HRESULT Factory::MakeWindowAssociation(HWND, UINT Flags) {
    return com::GuardHr([&]() -> HRESULT {
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGIFactory::MakeWindowAssociation", hr)) return hr;
        constexpr UINT known = DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_PRINT_SCREEN;
        // There is no full-screen switching here for the association to
        // change, so accepting the flags is all there is to do.
        return (Flags & ~known) == 0 ? S_OK : DXGI_ERROR_INVALID_CALL;
    });
}

HRESULT Factory::CreateSwapChainForHwnd(IUnknown* pDevice, HWND hWnd, const DXGI_SWAP_CHAIN_DESC1* pDesc,
                                        const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* pFullscreenDesc, IDXGIOutput*,
                                        IDXGISwapChain1** ppSwapChain) {
    return com::GuardHr([&]() -> HRESULT {
        if (ppSwapChain == nullptr) return DXGI_ERROR_INVALID_CALL;
        *ppSwapChain = nullptr;
        if (pDevice == nullptr || hWnd == nullptr || pDesc == nullptr) return DXGI_ERROR_INVALID_CALL;
        const ComPtr<ID3D11Device> device = d3d11::interop::DeviceBehind(pDevice);
        if (!device) return E_INVALIDARG;
        const std::shared_ptr<IHostWindow> window = win32::HostWindowOf(hWnd);
        if (window == nullptr) return E_INVALIDARG;
        HRESULT hr = SwapChain::Validate(*pDesc);
        if (FAILED(hr)) {
            TraceLine(TraceArea::Dxgi, "IDXGIFactory2::CreateSwapChainForHwnd refused its description (0x%08X)",
                      static_cast<unsigned>(hr));
            return hr;
        }
        // Windowed only: there is no exclusive full-screen mode to switch to.
        if (pFullscreenDesc != nullptr && !pFullscreenDesc->Windowed) return DXGI_ERROR_INVALID_CALL;
        if (device->GetDeviceRemovedReason() != S_OK) return DXGI_ERROR_DEVICE_REMOVED;
        if (com::PlannedFailure("IDXGIFactory2::CreateSwapChainForHwnd", hr)) return hr;

        DXGI_SWAP_CHAIN_DESC1 desc = *pDesc;
        if (desc.Width == 0 || desc.Height == 0) {
            uint32_t width = 0;
            uint32_t height = 0;
            window->GetClientSize(width, height);
            if (desc.Width == 0) desc.Width = std::max<uint32_t>(width, 1);
            if (desc.Height == 0) desc.Height = std::max<uint32_t>(height, 1);
        }
        ComPtr<SwapChain> swapChain;
        if (FAILED(hr = SwapChain::Create(device, this, hWnd, desc, swapChain))) return hr;
        // The first notice: a presenter that waits for one may start now.
        if (window->IsVisible()) OcclusionRegistry::Instance().NotifyPresentable(hWnd);
        *ppSwapChain = swapChain.Detach();
        return S_OK;
    });
}

HRESULT Factory::RegisterOcclusionStatusWindow(HWND WindowHandle, UINT wMsg, DWORD* pdwCookie) {
    return com::GuardHr([&]() -> HRESULT {
        if (pdwCookie == nullptr) return E_INVALIDARG;
        *pdwCookie = 0;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGIFactory2::RegisterOcclusionStatusWindow", hr)) return hr;
        std::lock_guard lock(mutex_);
        const DWORD cookie = OcclusionRegistry::Instance().Register(WindowHandle, wMsg);
        if (cookie == 0) return E_INVALIDARG;
        try {
            cookies_.insert(cookie);
        } catch (...) {
            OcclusionRegistry::Instance().Unregister(cookie);
            throw;
        }
        *pdwCookie = cookie;
        return S_OK;
    });
}

void Factory::UnregisterOcclusionStatus(DWORD dwCookie) {
    com::GuardVoid([&] {
        std::lock_guard lock(mutex_);
        if (cookies_.erase(dwCookie) != 0) OcclusionRegistry::Instance().Unregister(dwCookie);
    });
}

}  // namespace platform::dxgi
