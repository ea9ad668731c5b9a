// What Draw does with the bound state: input assembly from the vertex
// buffers, the vertex shader per vertex (interpreted), the link of its
// outputs to the pixel shader's inputs by semantic, and the hand-over of the
// triangles, target, viewport, blend state and pixel stage to the rasterizer.
// Scratch buffers grow to the largest draw and are reused.
#pragma once

#include <vector>

#include "IncrementalRedraw.h"
#include "PipelineState.h"
#include "PixelShaderRunner.h"
#include "raster/Rasterizer.h"
#include "shader/ShaderTypes.h"

namespace platform::d3d11 {

class DrawPipeline {
public:
    // Draws nothing when something needed is unbound or the stages do not fit
    // together; the rasterizer's report otherwise.
    raster::DrawReport Draw(const PipelineState& state, UINT vertexCount, UINT startVertex);

    // Tests force the rasterizer's general path with this.
    raster::Rasterizer& Rasterizer() { return rasterizer_; }
    // Tests compare partial redraws with full ones through this.
    IncrementalRedraw& Incremental() { return incremental_; }

private:
    // One component of a vertex-shader output feeding one of a pixel-shader input.
    struct Link {
        uint32_t vertexOutput;
        uint32_t vertexComponent;
        uint32_t pixelInput;
        uint32_t pixelComponent;
    };

    bool LinkStages(const VertexShader& vertexShader, const PixelShader& pixelShader);
    bool ShadeVertices(const PipelineState& state, UINT vertexCount, UINT startVertex);
    void BindPixelResources(const PipelineState& state, const TextureSurface& target);

    std::vector<Link> links_;
    uint32_t registersPerVertex_ = 0;
    uint32_t positionRegister_ = 0;
    std::vector<shader::Float4> vertexInputs_;
    std::vector<shader::Float4> vertexOutputs_;
    std::vector<raster::Float4> stream_;
    raster::SlotTextureSampler sampler_;
    PixelShaderRunner runner_;
    raster::SingleSampleStage singleSample_;
    const TextureSurface* singleSampleSource_ = nullptr;  // storage behind singleSample_.texture
    raster::Rasterizer rasterizer_;
    IncrementalRedraw incremental_;
};

}  // namespace platform::d3d11
