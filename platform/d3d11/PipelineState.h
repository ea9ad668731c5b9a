// The state bound to the immediate context. Bindings are internal
// references: they keep what is bound alive without keeping the device alive.
#pragma once

#include <array>

#include <d3d11.h>

#include "BlendState.h"
#include "Buffer.h"
#include "InputLayout.h"
#include "PixelShader.h"
#include "RenderTargetView.h"
#include "SamplerState.h"
#include "ShaderResourceView.h"
#include "VertexShader.h"
#include "com/ChildComObject.h"

namespace platform::d3d11 {

struct VertexBufferBinding {
    com::InternalRef<Buffer> buffer;
    UINT stride = 0;
    UINT offset = 0;
};

struct PipelineState {
    std::array<VertexBufferBinding, D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT> vertexBuffers;
    com::InternalRef<InputLayout> inputLayout;
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    com::InternalRef<VertexShader> vertexShader;
    com::InternalRef<PixelShader> pixelShader;
    std::array<com::InternalRef<ShaderResourceView>, D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT> pixelResources;
    std::array<com::InternalRef<SamplerState>, D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT> pixelSamplers;
    std::array<com::InternalRef<RenderTargetView>, D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT> renderTargets;
    com::InternalRef<BlendState> blendState;
    std::array<float, 4> blendFactor{1.0f, 1.0f, 1.0f, 1.0f};
    UINT sampleMask = 0xFFFFFFFF;
    std::array<D3D11_VIEWPORT, D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE> viewports{};
    UINT viewportCount = 0;
};

}  // namespace platform::d3d11
