// The DXGI factory of a device's adapter: swap chains for windows, window
// association and occlusion registration.
#pragma once

#include <mutex>
#include <set>

#include <dxgi1_2.h>
#include <wrl/client.h>

#include "com/ComObject.h"

namespace platform::dxgi {

class Factory final : public com::ComObject<IDXGIFactory2> {
public:
    static Microsoft::WRL::ComPtr<Factory> Create();

    // IDXGIObject: a factory has no parent.
    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** ppParent) override;
    // IDXGIFactory, IDXGIFactory1
    HRESULT STDMETHODCALLTYPE EnumAdapters(UINT Adapter, IDXGIAdapter** ppAdapter) override;
    HRESULT STDMETHODCALLTYPE MakeWindowAssociation(HWND WindowHandle, UINT Flags) override;
    BOOL STDMETHODCALLTYPE IsCurrent() override { return TRUE; }
    // IDXGIFactory2
    HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* pDevice, HWND hWnd, const DXGI_SWAP_CHAIN_DESC1* pDesc,
                                                     const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* pFullscreenDesc,
                                                     IDXGIOutput* pRestrictToOutput,
                                                     IDXGISwapChain1** ppSwapChain) override;
    HRESULT STDMETHODCALLTYPE RegisterOcclusionStatusWindow(HWND WindowHandle, UINT wMsg, DWORD* pdwCookie) override;
    void STDMETHODCALLTYPE UnregisterOcclusionStatus(DWORD dwCookie) override;

private:
    Factory() = default;
    ~Factory() override;

    std::mutex mutex_;
    std::set<DWORD> cookies_;  // registrations made here, dropped with the factory
};

}  // namespace platform::dxgi
