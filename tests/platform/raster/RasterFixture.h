// Helpers for the rasterizer tests: owned target and texture storage, quads
// built the way the engine builds them, and pixel access.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "raster/Rasterizer.h"

namespace raster_test {

using namespace platform::raster;

// A B8G8R8A8 image with a row pitch larger than its width, so that pitch
// mistakes show.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    std::vector<uint8_t> bytes;

    Image(uint32_t w, uint32_t h, uint32_t padPixels = 3) : width(w), height(h), pitch((w + padPixels) * 4) {
        bytes.assign(size_t{pitch} * h, 0);
    }

    uint8_t* At(uint32_t x, uint32_t y) { return bytes.data() + size_t{y} * pitch + size_t{x} * 4; }
    const uint8_t* At(uint32_t x, uint32_t y) const { return bytes.data() + size_t{y} * pitch + size_t{x} * 4; }

    uint32_t Pixel(uint32_t x, uint32_t y) const {
        uint32_t p;
        std::memcpy(&p, At(x, y), 4);
        return p;
    }
    void SetPixel(uint32_t x, uint32_t y, uint32_t value) { std::memcpy(At(x, y), &value, 4); }

    void Fill(uint32_t value) {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                SetPixel(x, y, value);
            }
        }
    }
    void FillRandom(std::mt19937& rng) {
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(rng());
        }
    }

    RenderTarget AsTarget() { return RenderTarget{bytes.data(), pitch, width, height, PixelLayout::B8G8R8A8}; }
    TextureView AsTexture() const { return TextureView{bytes.data(), pitch, width, height, PixelLayout::B8G8R8A8}; }
};

// Vertices with two registers each: 0 = clip position, 1 = texture coordinate.
struct Mesh {
    std::vector<Float4> registers;

    void Add(float x, float y, float u = 0.0f, float v = 0.0f, float z = 0.0f, float w = 1.0f) {
        registers.push_back(Float4{{x, y, z, w}});
        registers.push_back(Float4{{u, v, 0.0f, 0.0f}});
    }
    // The engine's quad: V0 bottom-left, V1 top-left, V2 bottom-right,
    // V3 = V2, V4 = V1, V5 top-right, in normalised device coordinates,
    // with the texture points of V0, V1, V2 and V5.
    void AddQuad(float left, float top, float right, float bottom, const float (&tex)[4][2]) {
        Add(left, bottom, tex[0][0], tex[0][1]);
        Add(left, top, tex[1][0], tex[1][1]);
        Add(right, bottom, tex[2][0], tex[2][1]);
        Add(right, bottom, tex[2][0], tex[2][1]);
        Add(left, top, tex[1][0], tex[1][1]);
        Add(right, top, tex[3][0], tex[3][1]);
    }
    // The full-viewport quad, texel (0, 0) at the top-left.
    void AddFullQuad() {
        const float tex[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
        AddQuad(-1, 1, 1, -1, tex);
    }
    uint32_t Count() const { return static_cast<uint32_t>(registers.size() / 2); }
    VertexStream Stream() const { return VertexStream{registers.data(), Count(), 2, 0}; }
};

inline Viewport FullViewport(uint32_t width, uint32_t height) {
    return Viewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
}

inline OutputMergerState SourceOverBlend() {
    OutputMergerState om;
    om.blendEnable = true;
    om.srcBlend = Blend::SrcAlpha;
    om.destBlend = Blend::InvSrcAlpha;
    om.blendOp = BlendOp::Add;
    om.srcBlendAlpha = Blend::One;
    om.destBlendAlpha = Blend::Zero;
    om.blendOpAlpha = BlendOp::Add;
    return om;
}

// A pixel shader that writes one colour; with additive blending it counts
// how often each pixel is covered.
class ConstantShader final : public IPixelShaderStage {
public:
    explicit ConstantShader(Float4 colour) : colour_(colour) {}
    bool ShadePixel(const Float4*, Float4& target) override {
        target = colour_;
        return true;
    }

private:
    Float4 colour_;
};

inline OutputMergerState AdditiveBlend() {
    OutputMergerState om;
    om.blendEnable = true;
    om.srcBlend = Blend::One;
    om.destBlend = Blend::One;
    om.srcBlendAlpha = Blend::One;
    om.destBlendAlpha = Blend::One;
    return om;
}

inline uint32_t Channel(uint32_t pixel, uint32_t byte) { return (pixel >> (8 * byte)) & 0xFF; }

inline uint32_t Bgra(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return (a << 24) | (r << 16) | (g << 8) | b; }

}  // namespace raster_test
