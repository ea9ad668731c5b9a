#include "DrawPipeline.h"

#include <algorithm>

#include "Formats.h"
#include "shader/DxbcFormat.h"

namespace platform::d3d11 {

namespace {

raster::TextureView ViewOf(const TextureSurface& surface) {
    const D3D11_TEXTURE2D_DESC& desc = surface.Desc();
    return raster::TextureView{surface.Pixels(), surface.RowPitch(), desc.Width, desc.Height, surface.Layout()};
}

raster::SamplerDesc SamplerOf(const SamplerState& state) {
    const D3D11_SAMPLER_DESC& desc = state.Desc();
    raster::SamplerDesc sampler;
    sampler.filter = static_cast<raster::Filter>(desc.Filter);
    sampler.addressU = static_cast<raster::AddressMode>(desc.AddressU);
    sampler.addressV = static_cast<raster::AddressMode>(desc.AddressV);
    for (uint32_t c = 0; c < 4; ++c) sampler.borderColor[c] = desc.BorderColor[c];
    return sampler;
}

raster::OutputMergerState OutputMergerOf(const PipelineState& state) {
    const D3D11_RENDER_TARGET_BLEND_DESC target =
        state.blendState ? state.blendState->Desc().RenderTarget[0] : BlendState::DefaultTarget();
    raster::OutputMergerState merger;
    merger.blendEnable = target.BlendEnable != FALSE;
    merger.srcBlend = static_cast<raster::Blend>(target.SrcBlend);
    merger.destBlend = static_cast<raster::Blend>(target.DestBlend);
    merger.blendOp = static_cast<raster::BlendOp>(target.BlendOp);
    merger.srcBlendAlpha = static_cast<raster::Blend>(target.SrcBlendAlpha);
    merger.destBlendAlpha = static_cast<raster::Blend>(target.DestBlendAlpha);
    merger.blendOpAlpha = static_cast<raster::BlendOp>(target.BlendOpAlpha);
    merger.writeMask = target.RenderTargetWriteMask;
    for (uint32_t c = 0; c < 4; ++c) merger.blendFactor[c] = state.blendFactor[c];
    merger.sampleMask = state.sampleMask;
    return merger;
}

// The components an element occupies, in order (x = 0).
uint32_t ComponentsOf(uint8_t mask, uint32_t components[4]) {
    uint32_t count = 0;
    for (uint32_t c = 0; c < 4; ++c) {
        if (mask & (1u << c)) components[count++] = c;
    }
    return count;
}

// How many vertices from `startVertex` on can differ from each other. Past
// the end of every per-vertex buffer all inputs read as zero, so the vertices
// there are all the same and every triangle among them (or with two of them)
// has no area: a huge vertex count is cut to this many, rounded up to whole
// triangles, instead of being shaded one by one.
uint64_t DistinctVertices(const PipelineState& state, UINT startVertex) {
    uint64_t distinct = 0;
    for (const LayoutElement& element : state.inputLayout->Elements()) {
        const VertexBufferBinding& binding = state.vertexBuffers[element.inputSlot];
        if (element.perInstance || !binding.buffer || binding.stride == 0) continue;
        const uint64_t first = uint64_t{binding.offset} + element.byteOffset + element.bytes;
        const uint64_t size = binding.buffer->Desc().ByteWidth;
        if (first > size) continue;
        const uint64_t inside = (size - first) / binding.stride + 1;
        if (inside > startVertex) distinct = std::max(distinct, inside - startVertex);
    }
    return (distinct + 2) / 3 * 3;
}

}  // namespace

bool DrawPipeline::LinkStages(const VertexShader& vertexShader, const PixelShader& pixelShader) {
    const shader::ShaderProgram& pixel = pixelShader.Program();
    const uint32_t pixelRegisters = pixel.InputRegisterCount();
    positionRegister_ = pixelShader.PositionInput() >= 0 ? static_cast<uint32_t>(pixelShader.PositionInput())
                                                         : pixelRegisters;
    registersPerVertex_ = std::max(pixelRegisters, positionRegister_ + 1);
    if (vertexShader.PositionOutput() < 0 || registersPerVertex_ > raster::kMaxRegisters) return false;
    if (pixelShader.TargetOutput() < 0 ||
        static_cast<uint32_t>(pixelShader.TargetOutput()) >= pixel.OutputRegisterCount()) {
        return false;
    }

    // Outputs reach inputs by semantic, component by component, so packing
    // may differ between the two signatures.
    links_.clear();
    for (const shader::SignatureElement& input : pixel.InputSignature()) {
        if (input.systemValue == shader::dxbc::kSystemValuePosition) continue;
        if (input.systemValue != shader::dxbc::kSystemValueNone) return false;
        const shader::SignatureElement* output =
            shader::FindSignatureElement(vertexShader.Program().OutputSignature(), input.semanticName,
                                         input.semanticIndex);
        if (output == nullptr) {
            // An input the shader never reads may stay unfed.
            if (input.readWriteMask != 0) return false;
            continue;
        }
        uint32_t to[4];
        uint32_t from[4];
        const uint32_t count = std::min(ComponentsOf(input.mask, to), ComponentsOf(output->mask, from));
        if (output->registerIndex >= vertexShader.Program().OutputRegisterCount() ||
            input.registerIndex >= registersPerVertex_) {
            return false;
        }
        for (uint32_t c = 0; c < count; ++c) {
            links_.push_back(Link{output->registerIndex, from[c], input.registerIndex, to[c]});
        }
    }
    return true;
}

bool DrawPipeline::ShadeVertices(const PipelineState& state, UINT vertexCount, UINT startVertex) {
    const shader::ShaderProgram& program = state.vertexShader->Program();
    const uint32_t inputs = program.InputRegisterCount();
    const uint32_t outputs = program.OutputRegisterCount();
    const auto position = static_cast<size_t>(state.vertexShader->PositionOutput());
    vertexInputs_.resize(std::max<size_t>(inputs, 1));
    vertexOutputs_.resize(std::max<size_t>(outputs, 1));
    stream_.resize(static_cast<size_t>(vertexCount) * registersPerVertex_);
    std::fill(stream_.begin(), stream_.end(), raster::Float4{});

    for (UINT i = 0; i < vertexCount; ++i) {
        std::fill(vertexInputs_.begin(), vertexInputs_.end(), shader::Float4{});
        for (const LayoutElement& element : state.inputLayout->Elements()) {
            if (element.shaderRegister >= inputs) continue;
            const VertexBufferBinding& binding = state.vertexBuffers[element.inputSlot];
            if (!binding.buffer) continue;
            // Reads past the end of a buffer give zeros, as the input assembler's do.
            const uint64_t index = element.perInstance ? 0 : uint64_t{startVertex} + i;
            const uint64_t address = binding.offset + index * binding.stride + element.byteOffset;
            if (address + element.bytes > binding.buffer->Desc().ByteWidth) continue;
            ReadVertexElement(element.format, binding.buffer->Bytes() + address,
                              vertexInputs_[element.shaderRegister].data());
        }
        std::fill(vertexOutputs_.begin(), vertexOutputs_.end(), shader::Float4{});
        if (!program.Execute(vertexInputs_.data(), inputs, vertexOutputs_.data(), outputs, nullptr)) return false;

        raster::Float4* vertex = &stream_[static_cast<size_t>(i) * registersPerVertex_];
        for (const Link& link : links_) {
            vertex[link.pixelInput][link.pixelComponent] = vertexOutputs_[link.vertexOutput][link.vertexComponent];
        }
        for (uint32_t c = 0; c < 4; ++c) vertex[positionRegister_][c] = vertexOutputs_[position][c];
    }
    return true;
}

void DrawPipeline::BindPixelResources(const PipelineState& state, const TextureSurface& target) {
    const PixelShader& pixelShader = *state.pixelShader.Get();
    const shader::Program& program = pixelShader.Program().Decoded();
    // A view of the render target's own storage reads as unbound. The
    // context already unbinds such views as they are bound; this covers a
    // texture pointed at another storage since (a back buffer that follows
    // its window).
    const auto viewAt = [&](uint32_t slot) {
        const ShaderResourceView* view = slot < state.pixelResources.size() ? state.pixelResources[slot].Get() : nullptr;
        return view != nullptr && &view->Texture().Surface() != &target ? ViewOf(view->Texture().Surface())
                                                                         : raster::TextureView{};
    };
    const auto samplerAt = [&](uint32_t slot) {
        const SamplerState* sampler = slot < state.pixelSamplers.size() ? state.pixelSamplers[slot].Get() : nullptr;
        return sampler != nullptr ? SamplerOf(*sampler) : raster::SamplerDesc{};
    };

    const shader::PixelProgramShape& shape = pixelShader.Shape();
    singleSampleSource_ = nullptr;
    if (shape.kind == shader::PixelProgramKind::SingleSample) {
        const ShaderResourceView* view =
            shape.textureSlot < state.pixelResources.size() ? state.pixelResources[shape.textureSlot].Get() : nullptr;
        if (view != nullptr && &view->Texture().Surface() != &target) singleSampleSource_ = &view->Texture().Surface();
        singleSample_.coordRegister = shape.inputRegister;
        singleSample_.uComponent = shape.uComponent;
        singleSample_.vComponent = shape.vComponent;
        singleSample_.texture = viewAt(shape.textureSlot);
        singleSample_.sampler = samplerAt(shape.samplerSlot);
        return;
    }
    sampler_.Clear();
    for (uint32_t slot : program.textureSlots) sampler_.BindTexture(slot, viewAt(slot));
    for (uint32_t slot : program.samplerSlots) sampler_.BindSampler(slot, samplerAt(slot));
    runner_.Prepare(pixelShader, sampler_, registersPerVertex_);
}

raster::DrawReport DrawPipeline::Draw(const PipelineState& state, UINT vertexCount, UINT startVertex) {
    raster::DrawReport nothing;
    nothing.status = raster::DrawStatus::Rejected;
    vertexCount -= vertexCount % 3;
    const RenderTargetView* targetView = state.renderTargets[0].Get();
    if (state.topology != D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST || vertexCount == 0 || !state.inputLayout ||
        !state.vertexShader || !state.pixelShader || targetView == nullptr || state.viewportCount == 0) {
        return nothing;
    }
    vertexCount = static_cast<UINT>(std::min<uint64_t>(vertexCount, DistinctVertices(state, startVertex)));
    if (vertexCount == 0) return nothing;
    const D3D11_VIEWPORT& viewport = state.viewports[0];
    if (!(viewport.Width > 0.0f) || !(viewport.Height > 0.0f)) return nothing;
    if (!LinkStages(*state.vertexShader.Get(), *state.pixelShader.Get())) return nothing;
    if (!ShadeVertices(state, vertexCount, startVertex)) return nothing;

    const TextureSurface& target = targetView->Texture().Surface();
    BindPixelResources(state, target);

    raster::DrawCall call;
    call.vertices = raster::VertexStream{stream_.data(), vertexCount, registersPerVertex_, positionRegister_};
    call.viewport = raster::Viewport{viewport.TopLeftX, viewport.TopLeftY, viewport.Width,
                                     viewport.Height,   viewport.MinDepth, viewport.MaxDepth};
    call.target = raster::RenderTarget{target.Pixels(), target.RowPitch(), target.Desc().Width, target.Desc().Height,
                                       target.Layout()};
    call.outputMerger = OutputMergerOf(state);
    if (state.pixelShader->Shape().kind == shader::PixelProgramKind::SingleSample) {
        call.pixel.singleSample = &singleSample_;
    } else {
        call.pixel.shader = &runner_;
    }
    raster::QuadPlan plan;
    if (singleSampleSource_ != nullptr && rasterizer_.PlanReplacingQuad(call, plan)) {
        return incremental_.Draw(rasterizer_, call, plan, *singleSampleSource_, target);
    }
    const raster::DrawReport report = rasterizer_.Draw(call);
    for (const raster::PixelRect& rect : rasterizer_.Written()) target.Writes().Record(rect);
    return report;
}

}  // namespace platform::d3d11
