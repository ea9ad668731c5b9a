// The software Direct3D 11 device; it also answers as the DXGI device.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include <d3d11.h>
#include <dxgi1_2.h>
#include <wrl/client.h>

#include "com/HresultGuard.h"
#include "com/ComObject.h"
#include "com/PlannedFailure.h"
#include "seam/Trace.h"

namespace platform::d3d11 {

class ImmediateContext;

class Device final : public com::ComObject<ID3D11Device, IDXGIDevice> {
public:
    // `adapter` is the DXGI adapter the device belongs to (its GetParent).
    static Microsoft::WRL::ComPtr<Device> Create(Microsoft::WRL::ComPtr<IDXGIAdapter> adapter,
                                                 D3D_FEATURE_LEVEL featureLevel);

    // Our device behind `object` (the device itself, its IDXGIDevice, or
    // anything that answers for ID3D11Device); null for foreign objects.
    static Device* FromUnknown(IUnknown* object);

    // ID3D11Device
    HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D11_BUFFER_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData,
                                           ID3D11Buffer** ppBuffer) override;
    HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* pDesc,
                                              const D3D11_SUBRESOURCE_DATA* pInitialData,
                                              ID3D11Texture2D** ppTexture2D) override;
    HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D11Resource* pResource,
                                                       const D3D11_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                                       ID3D11ShaderResourceView** ppSRView) override;
    HRESULT STDMETHODCALLTYPE CreateRenderTargetView(ID3D11Resource* pResource,
                                                     const D3D11_RENDER_TARGET_VIEW_DESC* pDesc,
                                                     ID3D11RenderTargetView** ppRTView) override;
    HRESULT STDMETHODCALLTYPE CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* pInputElementDescs, UINT NumElements,
                                                const void* pShaderBytecodeWithInputSignature, SIZE_T BytecodeLength,
                                                ID3D11InputLayout** ppInputLayout) override;
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                                 ID3D11ClassLinkage* pClassLinkage,
                                                 ID3D11VertexShader** ppVertexShader) override;
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                                ID3D11ClassLinkage* pClassLinkage,
                                                ID3D11PixelShader** ppPixelShader) override;
    HRESULT STDMETHODCALLTYPE CreateBlendState(const D3D11_BLEND_DESC* pBlendStateDesc,
                                               ID3D11BlendState** ppBlendState) override;
    HRESULT STDMETHODCALLTYPE CreateSamplerState(const D3D11_SAMPLER_DESC* pSamplerDesc,
                                                 ID3D11SamplerState** ppSamplerState) override;
    HRESULT STDMETHODCALLTYPE OpenSharedResource(HANDLE hResource, REFIID ReturnedInterface,
                                                 void** ppResource) override;
    D3D_FEATURE_LEVEL STDMETHODCALLTYPE GetFeatureLevel() override { return featureLevel_; }
    HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override { return RemovedReason(); }
    void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** ppImmediateContext) override;

    // IDXGIObject, IDXGIDevice
    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** ppParent) override;
    HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** pAdapter) override;

    uint64_t Id() const { return id_; }
    ImmediateContext& Context() const { return *context_; }
    bool IsRemoved() const { return RemovedReason() != S_OK; }
    HRESULT RemovedReason() const { return removedReason_.load(std::memory_order_acquire); }
    const std::atomic<HRESULT>& RemovedState() const { return removedReason_; }
    // Loses the device for good with `reason`; the first reason sticks.
    void Remove(HRESULT reason);
    // Remove in two steps, for losing many devices at once: every device is
    // marked before any keyed mutex hears of it. MarkRemoved is true for the
    // first reason only; ReleaseKeyedMutexes then abandons what it held.
    bool MarkRemoved(HRESULT reason);
    void ReleaseKeyedMutexes();

private:
    Device(Microsoft::WRL::ComPtr<IDXGIAdapter> adapter, D3D_FEATURE_LEVEL featureLevel);
    ~Device() override;

    // Feature levels 9_1 to 9_3 create shaders only from their level-9 form.
    bool NeedsLevel9Form() const { return featureLevel_ < D3D_FEATURE_LEVEL_10_0; }

    // The common prologue of the create calls: check the arguments with
    // `validate`; with no out pointer stop there (S_FALSE, as the real
    // runtime answers a validation-only call); then the removed state and the
    // fault plan; then `make`.
    template <class Out, class Validate, class Make>
    HRESULT CreateChild(std::string_view faultName, Out** out, Validate&& validate, Make&& make) {
        return com::GuardHr([&]() -> HRESULT {
            if (out != nullptr) *out = nullptr;
            HRESULT hr = validate();
            if (FAILED(hr)) {
                TraceLine(TraceArea::D3D11, "%.*s refused its arguments (0x%08X)", static_cast<int>(faultName.size()),
                          faultName.data(), static_cast<unsigned>(hr));
                return hr;
            }
            if (out == nullptr) return S_FALSE;
            if (IsRemoved()) return DXGI_ERROR_DEVICE_REMOVED;
            if (com::PlannedFailure(faultName, hr)) return hr;
            return make(out);
        });
    }

    const uint64_t id_;
    const Microsoft::WRL::ComPtr<IDXGIAdapter> adapter_;
    const D3D_FEATURE_LEVEL featureLevel_;
    std::atomic<HRESULT> removedReason_{S_OK};
    std::unique_ptr<ImmediateContext> context_;
};

}  // namespace platform::d3d11
