#include "Adapter.h"

#include "Output.h"
#include "com/HresultGuard.h"
#include "com/PlannedFailure.h"

namespace platform::dxgi {

using Microsoft::WRL::ComPtr;

ComPtr<Adapter> Adapter::Create(ComPtr<Factory> factory) {
    ComPtr<Adapter> adapter;
    adapter.Attach(new Adapter(std::move(factory)));
    return adapter;
}

HRESULT Adapter::GetParent(REFIID riid, void** ppParent) {
    return com::GuardHr([&]() -> HRESULT {
        if (ppParent == nullptr) return E_INVALIDARG;
        *ppParent = nullptr;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGIAdapter::GetParent", hr)) return hr;
        return factory_->QueryInterface(riid, ppParent);
    });
}

HRESULT Adapter::EnumOutputs(UINT Output, IDXGIOutput** ppOutput) {
    return com::GuardHr([&]() -> HRESULT {
        if (ppOutput == nullptr) return E_INVALIDARG;
        *ppOutput = nullptr;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGIAdapter::EnumOutputs", hr)) return hr;
        IHost& host = CurrentHost();
        // The generation is read first: a layout change during the listing
        // leaves the output marked old, so its duplication reports the loss.
        const uint64_t generation = host.Outputs().LayoutGeneration();
        const std::vector<HostOutputDesc> outputs = host.Outputs().Enumerate();
        if (Output >= outputs.size()) return DXGI_ERROR_NOT_FOUND;
        *ppOutput = Output::Create(this, Output, generation, outputs[Output]).Detach();
        return S_OK;
    });
}

}  // namespace platform::dxgi
