// The general pixel stage of a draw: runs the pixel shader interpreter for
// each pixel the rasterizer covers, sampling through the rasterizer's
// sampler over the bound views.
#pragma once

#include <array>

#include "PixelShader.h"
#include "raster/RasterTypes.h"
#include "shader/Bytecode.h"
#include "shader/TextureSampler.h"

namespace platform::d3d11 {

class PixelShaderRunner final : public raster::IPixelShaderStage, public shader::TextureSampler {
public:
    // For one draw: `registers` interpolated registers arrive per pixel.
    void Prepare(const PixelShader& shader, const raster::ITextureSampler& sampler, uint32_t registers);

    bool ShadePixel(const raster::Float4* inputs, raster::Float4& target) override;
    shader::Float4 Sample(uint32_t textureSlot, uint32_t samplerSlot, float u, float v) const override;

private:
    const PixelShader* shader_ = nullptr;
    const raster::ITextureSampler* sampler_ = nullptr;
    uint32_t registers_ = 0;
    std::array<shader::Float4, shader::kMaxInputRegisters> inputs_{};
    std::array<shader::Float4, shader::kMaxOutputRegisters> outputs_{};
};

}  // namespace platform::d3d11
