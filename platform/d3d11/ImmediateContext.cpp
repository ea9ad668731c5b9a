#include "ImmediateContext.h"

#include <algorithm>
#include <cmath>

#include "Device.h"
#include "ResourceCopy.h"
#include "com/HresultGuard.h"
#include "com/PlannedFailure.h"
#include "com/QueryInterface.h"

namespace platform::d3d11 {

ImmediateContext::ImmediateContext(Device& device) : device_(device) {}

ImmediateContext::~ImmediateContext() = default;

template <class Object, class Interface>
Object* ImmediateContext::Ours(Interface* object) const {
    auto* ours = dynamic_cast<Object*>(object);
    return ours != nullptr && &ours->OwnerDevice() == &device_ ? ours : nullptr;
}

HRESULT ImmediateContext::QueryInterface(REFIID riid, void** ppvObject) {
    return com::QueryInterfaceOf<ID3D11DeviceContext>(this, riid, ppvObject, [](REFIID) { return true; });
}

ULONG ImmediateContext::AddRef() { return device_.AddRef(); }

ULONG ImmediateContext::Release() { return device_.Release(); }

void ImmediateContext::GetDevice(ID3D11Device** ppDevice) {
    if (ppDevice == nullptr) return;
    device_.AddRef();
    *ppDevice = &device_;
}

namespace {

// One resource for the pipeline's hazard rules: the same texture, or
// another texture over the same storage.
bool SameResource(const Texture2D& a, const Texture2D& b) { return &a == &b || &a.Surface() == &b.Surface(); }

}  // namespace

void ImmediateContext::ClearState() { state_ = PipelineState{}; }

void ImmediateContext::UnbindViewsOf(const Texture2D& texture) {
    const ContextEntry entry(use_);
    for (auto& binding : state_.pixelResources) {
        if (binding && SameResource(binding->Texture(), texture)) binding = {};
    }
    for (auto& binding : state_.renderTargets) {
        if (binding && SameResource(binding->Texture(), texture)) binding = {};
    }
}

bool ImmediateContext::BoundAsRenderTarget(const Texture2D& texture) const {
    return std::any_of(state_.renderTargets.begin(), state_.renderTargets.end(), [&](const auto& binding) {
        return binding && SameResource(binding->Texture(), texture);
    });
}

void ImmediateContext::Flush() { const ContextEntry entry(use_); }

void ImmediateContext::PSSetShaderResources(UINT StartSlot, UINT NumViews,
                                            ID3D11ShaderResourceView* const* ppShaderResourceViews) {
    const ContextEntry entry(use_);
    if (StartSlot > state_.pixelResources.size() || NumViews > state_.pixelResources.size() - StartSlot) return;
    for (UINT i = 0; i < NumViews; ++i) {
        ID3D11ShaderResourceView* view = ppShaderResourceViews != nullptr ? ppShaderResourceViews[i] : nullptr;
        ShaderResourceView* ours = Ours<ShaderResourceView>(view);
        // Not read while it is written: the slot is filled with null instead.
        if (ours != nullptr && BoundAsRenderTarget(ours->Texture())) ours = nullptr;
        state_.pixelResources[StartSlot + i] = com::InternalRef<ShaderResourceView>(ours);
    }
}

void ImmediateContext::PSSetShader(ID3D11PixelShader* pPixelShader, ID3D11ClassInstance* const*, UINT) {
    const ContextEntry entry(use_);
    state_.pixelShader = com::InternalRef<PixelShader>(Ours<PixelShader>(pPixelShader));
}

void ImmediateContext::PSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState* const* ppSamplers) {
    const ContextEntry entry(use_);
    if (StartSlot > state_.pixelSamplers.size() || NumSamplers > state_.pixelSamplers.size() - StartSlot) return;
    for (UINT i = 0; i < NumSamplers; ++i) {
        ID3D11SamplerState* sampler = ppSamplers != nullptr ? ppSamplers[i] : nullptr;
        state_.pixelSamplers[StartSlot + i] = com::InternalRef<SamplerState>(Ours<SamplerState>(sampler));
    }
}

void ImmediateContext::VSSetShader(ID3D11VertexShader* pVertexShader, ID3D11ClassInstance* const*, UINT) {
    const ContextEntry entry(use_);
    state_.vertexShader = com::InternalRef<VertexShader>(Ours<VertexShader>(pVertexShader));
}

void ImmediateContext::Draw(UINT VertexCount, UINT StartVertexLocation) {
    const ContextEntry entry(use_);
    com::GuardVoid([&] {
        // A lost device draws nothing, as a real one whose work is discarded.
        if (device_.IsRemoved()) return;
        lastDraw_ = pipeline_.Draw(state_, VertexCount, StartVertexLocation);
    });
}

HRESULT ImmediateContext::Map(ID3D11Resource* pResource, UINT Subresource, D3D11_MAP MapType, UINT MapFlags,
                              D3D11_MAPPED_SUBRESOURCE* pMappedResource) {
    const ContextEntry entry(use_);
    return com::GuardHr([&]() -> HRESULT {
        if (pMappedResource == nullptr) return E_INVALIDARG;
        *pMappedResource = D3D11_MAPPED_SUBRESOURCE{};
        if (Subresource != 0 || MapFlags != 0) return E_INVALIDARG;
        Texture2D* texture = Ours<Texture2D>(pResource);
        Buffer* buffer = texture == nullptr ? Ours<Buffer>(pResource) : nullptr;
        if (texture == nullptr && buffer == nullptr) return E_INVALIDARG;
        if (device_.IsRemoved()) return DXGI_ERROR_DEVICE_REMOVED;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("ID3D11DeviceContext::Map", hr)) return hr;
        if (texture != nullptr) {
            if (FAILED(hr = texture->BeginMap(MapType))) return hr;
            const TextureSurface& surface = texture->Surface();
            *pMappedResource = D3D11_MAPPED_SUBRESOURCE{surface.Pixels(), surface.RowPitch(),
                                                        surface.RowPitch() * surface.Desc().Height};
        } else {
            if (FAILED(hr = buffer->BeginMap(MapType))) return hr;
            *pMappedResource = D3D11_MAPPED_SUBRESOURCE{buffer->Bytes(), buffer->Desc().ByteWidth,
                                                        buffer->Desc().ByteWidth};
        }
        return S_OK;
    });
}

void ImmediateContext::Unmap(ID3D11Resource* pResource, UINT Subresource) {
    const ContextEntry entry(use_);
    if (Subresource != 0) return;
    if (Texture2D* texture = Ours<Texture2D>(pResource)) {
        texture->EndMap();
    } else if (Buffer* buffer = Ours<Buffer>(pResource)) {
        buffer->EndMap();
    }
}

void ImmediateContext::IASetInputLayout(ID3D11InputLayout* pInputLayout) {
    const ContextEntry entry(use_);
    state_.inputLayout = com::InternalRef<InputLayout>(Ours<InputLayout>(pInputLayout));
}

void ImmediateContext::IASetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppVertexBuffers,
                                          const UINT* pStrides, const UINT* pOffsets) {
    const ContextEntry entry(use_);
    if (StartSlot > state_.vertexBuffers.size() || NumBuffers > state_.vertexBuffers.size() - StartSlot) return;
    if (NumBuffers > 0 && (ppVertexBuffers == nullptr || pStrides == nullptr || pOffsets == nullptr)) return;
    for (UINT i = 0; i < NumBuffers; ++i) {
        VertexBufferBinding& binding = state_.vertexBuffers[StartSlot + i];
        binding.buffer = com::InternalRef<Buffer>(Ours<Buffer>(ppVertexBuffers[i]));
        binding.stride = pStrides[i];
        binding.offset = pOffsets[i];
    }
}

void ImmediateContext::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY Topology) {
    const ContextEntry entry(use_);
    state_.topology = Topology;
}

void ImmediateContext::OMSetRenderTargets(UINT NumViews, ID3D11RenderTargetView* const* ppRenderTargetViews,
                                          ID3D11DepthStencilView*) {
    const ContextEntry entry(use_);
    if (NumViews > state_.renderTargets.size()) return;
    for (UINT i = 0; i < state_.renderTargets.size(); ++i) {
        ID3D11RenderTargetView* view = i < NumViews && ppRenderTargetViews != nullptr ? ppRenderTargetViews[i] : nullptr;
        state_.renderTargets[i] = com::InternalRef<RenderTargetView>(Ours<RenderTargetView>(view));
    }
    // What is now written is no longer read: its shader resource views go.
    for (auto& binding : state_.pixelResources) {
        if (binding && BoundAsRenderTarget(binding->Texture())) binding = {};
    }
}

void ImmediateContext::OMSetBlendState(ID3D11BlendState* pBlendState, const FLOAT BlendFactor[4], UINT SampleMask) {
    const ContextEntry entry(use_);
    state_.blendState = com::InternalRef<BlendState>(Ours<BlendState>(pBlendState));
    // No factor means (1, 1, 1, 1), as the runtime takes it.
    for (int c = 0; c < 4; ++c) state_.blendFactor[c] = BlendFactor != nullptr ? BlendFactor[c] : 1.0f;
    state_.sampleMask = SampleMask;
}

void ImmediateContext::RSSetViewports(UINT NumViewports, const D3D11_VIEWPORT* pViewports) {
    const ContextEntry entry(use_);
    if (NumViewports > state_.viewports.size() || (NumViewports > 0 && pViewports == nullptr)) return;
    std::copy(pViewports, pViewports + NumViewports, state_.viewports.begin());
    state_.viewportCount = NumViewports;
}

void ImmediateContext::CopySubresourceRegion(ID3D11Resource* pDstResource, UINT DstSubresource, UINT DstX,
                                             UINT DstY, UINT DstZ, ID3D11Resource* pSrcResource,
                                             UINT SrcSubresource, const D3D11_BOX* pSrcBox) {
    const ContextEntry entry(use_);
    if (device_.IsRemoved() || DstSubresource != 0 || SrcSubresource != 0 || DstZ != 0) return;
    if (Texture2D* to = Ours<Texture2D>(pDstResource)) {
        if (const Texture2D* from = Ours<Texture2D>(pSrcResource)) CopyTextureRegion(*to, DstX, DstY, *from, pSrcBox);
    } else if (Buffer* toBuffer = Ours<Buffer>(pDstResource)) {
        if (const Buffer* from = Ours<Buffer>(pSrcResource)) {
            if (DstY == 0) CopyBufferRegion(*toBuffer, DstX, *from, pSrcBox);
        }
    }
}

void ImmediateContext::CopyResource(ID3D11Resource* pDstResource, ID3D11Resource* pSrcResource) {
    const ContextEntry entry(use_);
    if (device_.IsRemoved()) return;
    if (Texture2D* to = Ours<Texture2D>(pDstResource)) {
        if (const Texture2D* from = Ours<Texture2D>(pSrcResource)) CopyWholeTexture(*to, *from);
    } else if (Buffer* toBuffer = Ours<Buffer>(pDstResource)) {
        if (const Buffer* from = Ours<Buffer>(pSrcResource)) CopyWholeBuffer(*toBuffer, *from);
    }
}

void ImmediateContext::ClearRenderTargetView(ID3D11RenderTargetView* pRenderTargetView, const FLOAT ColorRGBA[4]) {
    const ContextEntry entry(use_);
    RenderTargetView* view = Ours<RenderTargetView>(pRenderTargetView);
    if (device_.IsRemoved() || view == nullptr || ColorRGBA == nullptr) return;
    const auto unorm = [](float value) {
        if (!(value > 0.0f)) return uint8_t{0};
        return value >= 1.0f ? uint8_t{255} : static_cast<uint8_t>(std::lround(value * 255.0f));
    };
    const uint8_t r = unorm(ColorRGBA[0]);
    const uint8_t g = unorm(ColorRGBA[1]);
    const uint8_t b = unorm(ColorRGBA[2]);
    const uint8_t a = unorm(ColorRGBA[3]);
    const TextureSurface& surface = view->Texture().Surface();
    const bool bgra = surface.Desc().Format == DXGI_FORMAT_B8G8R8A8_UNORM;
    const uint8_t pixel[4] = {bgra ? b : r, g, bgra ? r : b, a};
    for (UINT y = 0; y < surface.Desc().Height; ++y) {
        uint8_t* row = surface.Row(y);
        for (UINT x = 0; x < surface.Desc().Width; ++x) std::copy(pixel, pixel + 4, row + static_cast<size_t>(x) * 4);
    }
    surface.Writes().RecordWhole();
}

}  // namespace platform::d3d11
