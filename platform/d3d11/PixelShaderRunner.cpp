#include "PixelShaderRunner.h"

#include <algorithm>

namespace platform::d3d11 {

void PixelShaderRunner::Prepare(const PixelShader& shader, const raster::ITextureSampler& sampler,
                                uint32_t registers) {
    shader_ = &shader;
    sampler_ = &sampler;
    registers_ = std::min({registers, shader.Program().InputRegisterCount(), shader::kMaxInputRegisters});
    // Registers the rasterizer does not interpolate read as zero.
    inputs_.fill(shader::Float4{});
    outputs_.fill(shader::Float4{});
}

bool PixelShaderRunner::ShadePixel(const raster::Float4* inputs, raster::Float4& target) {
    const shader::ShaderProgram& program = shader_->Program();
    for (uint32_t r = 0; r < registers_; ++r) {
        inputs_[r] = shader::Float4{inputs[r][0], inputs[r][1], inputs[r][2], inputs[r][3]};
    }
    const uint32_t outputs = program.OutputRegisterCount();
    if (!program.Execute(inputs_.data(), program.InputRegisterCount(), outputs_.data(), outputs, this)) return false;
    const shader::Float4& colour = outputs_[static_cast<size_t>(shader_->TargetOutput())];
    for (uint32_t c = 0; c < 4; ++c) target[c] = colour[c];
    return true;
}

shader::Float4 PixelShaderRunner::Sample(uint32_t textureSlot, uint32_t samplerSlot, float u, float v) const {
    const raster::Float4 texel = sampler_->Sample(textureSlot, samplerSlot, u, v);
    return shader::Float4{texel[0], texel[1], texel[2], texel[3]};
}

}  // namespace platform::d3d11
