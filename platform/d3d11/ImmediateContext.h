// The device's immediate context. It is part of its device: its reference
// count is the device's, so holding the context keeps the device alive and
// the device's end takes the context (and what only it binds) with it.
// Used from one thread at a time, as the real immediate context; two at once
// end the process (ContextUseCheck).
//
// A texture is never bound for reading and writing at once: binding it as a
// render target unbinds its shader resource views, and a view of a texture
// bound as a render target is bound as null, as the runtime does.
#pragma once

#include <d3d11.h>

#include "ContextUseCheck.h"
#include "DrawPipeline.h"
#include "PipelineState.h"

namespace platform::d3d11 {

class Device;

class ImmediateContext final : public ID3D11DeviceContext {
public:
    explicit ImmediateContext(Device& device);
    ~ImmediateContext();
    ImmediateContext(const ImmediateContext&) = delete;
    ImmediateContext& operator=(const ImmediateContext&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** ppDevice) override;

    void STDMETHODCALLTYPE PSSetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView* const* ppShaderResourceViews) override;
    void STDMETHODCALLTYPE PSSetShader(ID3D11PixelShader* pPixelShader, ID3D11ClassInstance* const* ppClassInstances,
                                       UINT NumClassInstances) override;
    void STDMETHODCALLTYPE PSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                         ID3D11SamplerState* const* ppSamplers) override;
    void STDMETHODCALLTYPE VSSetShader(ID3D11VertexShader* pVertexShader, ID3D11ClassInstance* const* ppClassInstances,
                                       UINT NumClassInstances) override;
    void STDMETHODCALLTYPE Draw(UINT VertexCount, UINT StartVertexLocation) override;
    HRESULT STDMETHODCALLTYPE Map(ID3D11Resource* pResource, UINT Subresource, D3D11_MAP MapType, UINT MapFlags,
                                  D3D11_MAPPED_SUBRESOURCE* pMappedResource) override;
    void STDMETHODCALLTYPE Unmap(ID3D11Resource* pResource, UINT Subresource) override;
    void STDMETHODCALLTYPE IASetInputLayout(ID3D11InputLayout* pInputLayout) override;
    void STDMETHODCALLTYPE IASetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppVertexBuffers,
                                              const UINT* pStrides, const UINT* pOffsets) override;
    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY Topology) override;
    void STDMETHODCALLTYPE OMSetRenderTargets(UINT NumViews, ID3D11RenderTargetView* const* ppRenderTargetViews,
                                              ID3D11DepthStencilView* pDepthStencilView) override;
    void STDMETHODCALLTYPE OMSetBlendState(ID3D11BlendState* pBlendState, const FLOAT BlendFactor[4],
                                           UINT SampleMask) override;
    void STDMETHODCALLTYPE RSSetViewports(UINT NumViewports, const D3D11_VIEWPORT* pViewports) override;
    void STDMETHODCALLTYPE CopySubresourceRegion(ID3D11Resource* pDstResource, UINT DstSubresource, UINT DstX,
                                                 UINT DstY, UINT DstZ, ID3D11Resource* pSrcResource,
                                                 UINT SrcSubresource, const D3D11_BOX* pSrcBox) override;
    void STDMETHODCALLTYPE CopyResource(ID3D11Resource* pDstResource, ID3D11Resource* pSrcResource) override;
    void STDMETHODCALLTYPE ClearRenderTargetView(ID3D11RenderTargetView* pRenderTargetView,
                                                 const FLOAT ColorRGBA[4]) override;
    void STDMETHODCALLTYPE Flush() override;

    // Drops every binding (the device does this as it goes away).
    void ClearState();
    // Drops the bindings of views on `surface` (a keyed mutex's release
    // unsets its resource from the pipeline).
    void UnbindViewsOf(const Texture2D& texture);
    ContextUseCheck& UseCheck() { return use_; }
    // What the last Draw did, and the rasterizer's path switch, for tests.
    const raster::DrawReport& LastDrawReport() const { return lastDraw_; }
    DrawPipeline& Pipeline() { return pipeline_; }

private:
    template <class Object, class Interface>
    Object* Ours(Interface* object) const;

    bool BoundAsRenderTarget(const Texture2D& texture) const;

    Device& device_;
    ContextUseCheck use_;
    PipelineState state_;
    DrawPipeline pipeline_;
    raster::DrawReport lastDraw_;
};

}  // namespace platform::d3d11
