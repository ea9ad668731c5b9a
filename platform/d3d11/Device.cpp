#include "Device.h"

#include <vector>

#include "BlendState.h"
#include "Buffer.h"
#include "DeviceRegistry.h"
#include "ImmediateContext.h"
#include "InputLayout.h"
#include "PixelShader.h"
#include "RenderTargetView.h"
#include "SamplerState.h"
#include "ShaderResourceView.h"
#include "SharedHandleTable.h"
#include "Texture2D.h"
#include "VertexShader.h"
#include "seam/FreedMemory.h"

namespace platform::d3d11 {

using Microsoft::WRL::ComPtr;

namespace {

std::atomic<uint64_t> nextDeviceId{1};

}  // namespace

Device::Device(ComPtr<IDXGIAdapter> adapter, D3D_FEATURE_LEVEL featureLevel)
    : id_(nextDeviceId.fetch_add(1, std::memory_order_relaxed)),
      adapter_(std::move(adapter)),
      featureLevel_(featureLevel),
      context_(std::make_unique<ImmediateContext>(*this)) {
    DeviceRegistry::Instance().Add(*this);
}

Device::~Device() {
    DeviceRegistry::Instance().Remove(*this);
    // What only the pipeline still binds goes with the device.
    context_->ClearState();
    // Devices go only when a capture generation ends (ReleaseResources, a
    // capture thread's end).
    ReturnFreedMemory();
}

ComPtr<Device> Device::Create(ComPtr<IDXGIAdapter> adapter, D3D_FEATURE_LEVEL featureLevel) {
    ComPtr<Device> device;
    device.Attach(new Device(std::move(adapter), featureLevel));
    return device;
}

Device* Device::FromUnknown(IUnknown* object) {
    if (object == nullptr) return nullptr;
    if (auto* device = dynamic_cast<Device*>(object)) return device;
    ComPtr<ID3D11Device> asDevice;
    if (FAILED(object->QueryInterface(__uuidof(ID3D11Device), reinterpret_cast<void**>(asDevice.GetAddressOf())))) {
        return nullptr;
    }
    return dynamic_cast<Device*>(asDevice.Get());
}

void Device::Remove(HRESULT reason) {
    if (MarkRemoved(reason)) ReleaseKeyedMutexes();
}

bool Device::MarkRemoved(HRESULT reason) {
    if (reason == S_OK) return false;
    HRESULT expected = S_OK;
    return removedReason_.compare_exchange_strong(expected, reason, std::memory_order_acq_rel);
}

void Device::ReleaseKeyedMutexes() {
    SharedHandleTable::Instance().ForEach([this](TextureSurface& surface) {
        if (KeyedMutex* mutex = surface.Mutex()) mutex->OnDeviceRemoved(id_);
    });
}

HRESULT Device::CreateBuffer(const D3D11_BUFFER_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData,
                             ID3D11Buffer** ppBuffer) {
    return CreateChild(
        "ID3D11Device::CreateBuffer", ppBuffer, [&] { return Buffer::Validate(pDesc, pInitialData); },
        [&](ID3D11Buffer** out) {
            *out = Buffer::Create(*this, *pDesc, pInitialData).Detach();
            return S_OK;
        });
}

HRESULT Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData,
                                ID3D11Texture2D** ppTexture2D) {
    return CreateChild(
        "ID3D11Device::CreateTexture2D", ppTexture2D,
        [&] { return Texture2D::Validate(pDesc, pInitialData, featureLevel_); },
        [&](ID3D11Texture2D** out) {
            *out = Texture2D::Create(*this, *pDesc, pInitialData).Detach();
            return S_OK;
        });
}

HRESULT Device::CreateShaderResourceView(ID3D11Resource* pResource, const D3D11_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                         ID3D11ShaderResourceView** ppSRView) {
    D3D11_SHADER_RESOURCE_VIEW_DESC resolved{};
    return CreateChild(
        "ID3D11Device::CreateShaderResourceView", ppSRView,
        [&] { return ShaderResourceView::Validate(*this, pResource, pDesc, resolved); },
        [&](ID3D11ShaderResourceView** out) {
            *out = ShaderResourceView::Create(*this, pResource, resolved).Detach();
            return S_OK;
        });
}

HRESULT Device::CreateRenderTargetView(ID3D11Resource* pResource, const D3D11_RENDER_TARGET_VIEW_DESC* pDesc,
                                       ID3D11RenderTargetView** ppRTView) {
    D3D11_RENDER_TARGET_VIEW_DESC resolved{};
    return CreateChild(
        "ID3D11Device::CreateRenderTargetView", ppRTView,
        [&] { return RenderTargetView::Validate(*this, pResource, pDesc, resolved); },
        [&](ID3D11RenderTargetView** out) {
            *out = RenderTargetView::Create(*this, pResource, resolved).Detach();
            return S_OK;
        });
}

HRESULT Device::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* pInputElementDescs, UINT NumElements,
                                  const void* pShaderBytecodeWithInputSignature, SIZE_T BytecodeLength,
                                  ID3D11InputLayout** ppInputLayout) {
    std::vector<LayoutElement> resolved;
    return CreateChild(
        "ID3D11Device::CreateInputLayout", ppInputLayout,
        [&] {
            return InputLayout::Validate(pInputElementDescs, NumElements, pShaderBytecodeWithInputSignature,
                                         BytecodeLength, resolved);
        },
        [&](ID3D11InputLayout** out) {
            *out = InputLayout::Create(*this, std::move(resolved)).Detach();
            return S_OK;
        });
}

HRESULT Device::CreateVertexShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D11ClassLinkage*,
                                   ID3D11VertexShader** ppVertexShader) {
    std::unique_ptr<shader::ShaderProgram> program;
    return CreateChild(
        "ID3D11Device::CreateVertexShader", ppVertexShader,
        [&] {
            return LoadShaderProgram(pShaderBytecode, BytecodeLength, shader::ShaderStage::Vertex, NeedsLevel9Form(),
                                     program);
        },
        [&](ID3D11VertexShader** out) {
            *out = VertexShader::Create(*this, std::move(program)).Detach();
            return S_OK;
        });
}

HRESULT Device::CreatePixelShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D11ClassLinkage*,
                                  ID3D11PixelShader** ppPixelShader) {
    std::unique_ptr<shader::ShaderProgram> program;
    return CreateChild(
        "ID3D11Device::CreatePixelShader", ppPixelShader,
        [&] {
            return LoadShaderProgram(pShaderBytecode, BytecodeLength, shader::ShaderStage::Pixel, NeedsLevel9Form(),
                                     program);
        },
        [&](ID3D11PixelShader** out) {
            *out = PixelShader::Create(*this, std::move(program)).Detach();
            return S_OK;
        });
}

HRESULT Device::CreateBlendState(const D3D11_BLEND_DESC* pBlendStateDesc, ID3D11BlendState** ppBlendState) {
    return CreateChild(
        "ID3D11Device::CreateBlendState", ppBlendState, [&] { return BlendState::Validate(pBlendStateDesc); },
        [&](ID3D11BlendState** out) {
            *out = BlendState::Create(*this, *pBlendStateDesc).Detach();
            return S_OK;
        });
}

HRESULT Device::CreateSamplerState(const D3D11_SAMPLER_DESC* pSamplerDesc, ID3D11SamplerState** ppSamplerState) {
    return CreateChild(
        "ID3D11Device::CreateSamplerState", ppSamplerState, [&] { return SamplerState::Validate(pSamplerDesc); },
        [&](ID3D11SamplerState** out) {
            *out = SamplerState::Create(*this, *pSamplerDesc).Detach();
            return S_OK;
        });
}

HRESULT Device::OpenSharedResource(HANDLE hResource, REFIID ReturnedInterface, void** ppResource) {
    return com::GuardHr([&]() -> HRESULT {
        if (ppResource == nullptr) return E_INVALIDARG;
        *ppResource = nullptr;
        if (IsRemoved()) return DXGI_ERROR_DEVICE_REMOVED;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("ID3D11Device::OpenSharedResource", hr)) return hr;
        std::shared_ptr<TextureSurface> surface = SharedHandleTable::Instance().Find(hResource);
        if (surface == nullptr) return E_INVALIDARG;
        return Texture2D::Open(*this, std::move(surface))->InternalQueryInterface(ReturnedInterface, ppResource);
    });
}

void Device::GetImmediateContext(ID3D11DeviceContext** ppImmediateContext) {
    if (ppImmediateContext == nullptr) return;
    context_->AddRef();
    *ppImmediateContext = context_.get();
}

HRESULT Device::GetParent(REFIID riid, void** ppParent) {
    return com::GuardHr([&]() -> HRESULT {
        if (ppParent == nullptr) return E_INVALIDARG;
        *ppParent = nullptr;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGIDevice::GetParent", hr)) return hr;
        return adapter_->QueryInterface(riid, ppParent);
    });
}

HRESULT Device::GetAdapter(IDXGIAdapter** pAdapter) {
    return com::GuardHr([&]() -> HRESULT {
        if (pAdapter == nullptr) return E_INVALIDARG;
        *pAdapter = nullptr;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGIDevice::GetAdapter", hr)) return hr;
        return adapter_.CopyTo(pAdapter);
    });
}

}  // namespace platform::d3d11
