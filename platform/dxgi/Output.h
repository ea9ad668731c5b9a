// One output as enumerated: a snapshot of the host's description under the
// layout generation of the enumeration, and the way to duplicate it.
#pragma once

#include <cstdint>

#include <dxgi1_2.h>
#include <wrl/client.h>

#include "com/ComObject.h"
#include "seam/Host.h"

namespace platform::dxgi {

class Output final : public com::ComObject<IDXGIOutput1> {
public:
    static Microsoft::WRL::ComPtr<Output> Create(Microsoft::WRL::ComPtr<IDXGIAdapter> adapter, uint32_t index,
                                                 uint64_t layoutGeneration, const HostOutputDesc& desc);

    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** ppParent) override;
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_OUTPUT_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE DuplicateOutput(IUnknown* pDevice,
                                              IDXGIOutputDuplication** ppOutputDuplication) override;

private:
    Output(Microsoft::WRL::ComPtr<IDXGIAdapter> adapter, uint32_t index, uint64_t layoutGeneration,
           const HostOutputDesc& desc);

    const Microsoft::WRL::ComPtr<IDXGIAdapter> adapter_;
    const uint32_t index_;
    const uint64_t layoutGeneration_;
    DXGI_OUTPUT_DESC desc_{};
};

}  // namespace platform::dxgi
