// The one adapter: its outputs are the host's, numbered as the host lists them.
#pragma once

#include <dxgi1_2.h>
#include <wrl/client.h>

#include "Factory.h"
#include "com/ComObject.h"
#include "com/PlatformAdapter.h"

namespace platform::dxgi {

class Adapter final : public com::ComObject<IDXGIAdapter, IPlatformDxgiAdapter> {
public:
    static Microsoft::WRL::ComPtr<Adapter> Create(Microsoft::WRL::ComPtr<Factory> factory);

    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** ppParent) override;
    HRESULT STDMETHODCALLTYPE EnumOutputs(UINT Output, IDXGIOutput** ppOutput) override;

private:
    explicit Adapter(Microsoft::WRL::ComPtr<Factory> factory) : factory_(std::move(factory)) {}

    const Microsoft::WRL::ComPtr<Factory> factory_;
};

}  // namespace platform::dxgi
