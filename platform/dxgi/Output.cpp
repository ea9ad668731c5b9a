#include "Output.h"

#include <algorithm>
#include <iterator>

#include "OutputDuplicationFactory.h"
#include "com/HresultGuard.h"
#include "com/PlannedFailure.h"
#include "d3d11/DxgiInterop.h"

namespace platform::dxgi {

using Microsoft::WRL::ComPtr;

namespace {

// Monitor handles are opaque values that only need to be distinct and non-null.
constexpr uintptr_t kFirstMonitorHandle = 0x10001;

}  // namespace

Output::Output(ComPtr<IDXGIAdapter> adapter, uint32_t index, uint64_t layoutGeneration, const HostOutputDesc& desc)
    : adapter_(std::move(adapter)), index_(index), layoutGeneration_(layoutGeneration) {
    const size_t nameLength = std::min(desc.name.size(), std::size(desc_.DeviceName) - 1);
    std::copy_n(desc.name.begin(), nameLength, desc_.DeviceName);
    desc_.DesktopCoordinates = desc.desktop;
    desc_.AttachedToDesktop = desc.attachedToDesktop ? TRUE : FALSE;
    desc_.Rotation = desc.rotation;
    desc_.Monitor = reinterpret_cast<HMONITOR>(kFirstMonitorHandle + index);
}

ComPtr<Output> Output::Create(ComPtr<IDXGIAdapter> adapter, uint32_t index, uint64_t layoutGeneration,
                              const HostOutputDesc& desc) {
    ComPtr<Output> output;
    output.Attach(new Output(std::move(adapter), index, layoutGeneration, desc));
    return output;
}

HRESULT Output::GetParent(REFIID riid, void** ppParent) {
    return com::GuardHr([&]() -> HRESULT {
        if (ppParent == nullptr) return E_INVALIDARG;
        *ppParent = nullptr;
        return adapter_->QueryInterface(riid, ppParent);
    });
}

HRESULT Output::GetDesc(DXGI_OUTPUT_DESC* pDesc) {
    if (pDesc == nullptr) return E_INVALIDARG;
    *pDesc = desc_;
    return S_OK;
}

HRESULT Output::DuplicateOutput(IUnknown* pDevice, IDXGIOutputDuplication** ppOutputDuplication) {
    return com::GuardHr([&]() -> HRESULT {
        if (ppOutputDuplication == nullptr) return E_INVALIDARG;
        *ppOutputDuplication = nullptr;
        const Microsoft::WRL::ComPtr<ID3D11Device> device = d3d11::interop::DeviceBehind(pDevice);
        if (!device) return E_INVALIDARG;
        if (device->GetDeviceRemovedReason() != S_OK) return DXGI_ERROR_DEVICE_REMOVED;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGIOutput1::DuplicateOutput", hr)) return hr;
        return CreateOutputDuplication(device.Get(), index_, layoutGeneration_, ppOutputDuplication);
    });
}

}  // namespace platform::dxgi
