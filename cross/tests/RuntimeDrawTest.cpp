// The embedded shader programs on the runtime's own Direct3D 11 device: made
// the way the presentation set-up makes them, then the whole-window quad drawn
// the way a frame is drawn, and the target read back through a staging
// texture. Needs a display where the runtime draws through one (Wine).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "DeviceDescriptions.h"
#include "QuadVertices.h"
#include "RoundaboutVertexShader.h"
#include "SampleArithmeticPixelShader.h"
#include "ShaderPrograms.h"
#include "TextureDescription.h"
#include "commonTypes.h"

namespace {

using test_support::TextureDesc;

struct Image {
    UINT width = 0;
    UINT height = 0;
    std::vector<uint32_t> pixels;  // B8G8R8A8, row after row

    uint32_t At(UINT x, UINT y) const { return pixels[size_t(y) * width + x]; }
};

// Every texel different in every channel, alpha included, so a shifted,
// mirrored or swizzled copy cannot pass.
Image Pattern(UINT width, UINT height) {
    Image image{width, height, std::vector<uint32_t>(size_t(width) * height)};
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            const uint32_t blue = (x * 7 + y * 3) & 0xFF, green = (x * 2 + y * 11 + 40) & 0xFF;
            const uint32_t red = (x * 13 + y * 5 + 90) & 0xFF, alpha = 255 - ((x + 2 * y) & 0x3F);
            image.pixels[size_t(y) * width + x] = blue | green << 8 | red << 16 | alpha << 24;
        }
    }
    return image;
}


// The source as filtered by a linear, clamping sampler at the centre of each
// target pixel (texel centres at (i + 0.5) / size), in exact arithmetic.
double Filtered(const Image& source, double u, double v, int channel) {
    const double x = u * source.width - 0.5, y = v * source.height - 0.5;
    const double fx = x - std::floor(x), fy = y - std::floor(y);
    const auto texel = [&](double tx, double ty) {
        const int cx = std::clamp(int(tx), 0, int(source.width) - 1);
        const int cy = std::clamp(int(ty), 0, int(source.height) - 1);
        return double(source.At(UINT(cx), UINT(cy)) >> (8 * channel) & 0xFF);
    };
    const double x0 = std::floor(x), y0 = std::floor(y);
    return (texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx) * (1 - fy) +
           (texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
}

// A device with one pair of programs, drawing a texture over a whole
// target as a frame is drawn.
class Pipeline {
public:
    // `level9`: the device held to feature level 9_1 (the lowest the programs
    // are made for); otherwise it gets the best of the engine's four levels.
    HRESULT CreateDevice(D3D_DRIVER_TYPE driver, bool level9) {
        const D3D_FEATURE_LEVEL engineLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                                  D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_1};
        const D3D_FEATURE_LEVEL* levels = level9 ? &engineLevels[3] : engineLevels;
        return D3D11CreateDevice(nullptr, driver, nullptr, 0, levels, level9 ? 1 : 4, D3D11_SDK_VERSION, &device_,
                                 &level_, &context_);
    }

    // Made as the presentation set-up makes them; the texture and sampler go
    // to the given slots.
    void CreatePrograms(const unsigned char* vertexCode, size_t vertexLength, const unsigned char* pixelCode,
                        size_t pixelLength, UINT textureSlot = 0, UINT samplerSlot = 0) {
        textureSlot_ = textureSlot;
        samplerSlot_ = samplerSlot;
        ASSERT_EQ(device_->CreateVertexShader(vertexCode, vertexLength, nullptr, &vertexShader_), S_OK);
        ASSERT_EQ(device_->CreateInputLayout(QUAD_INPUT_LAYOUT, 2, vertexCode, vertexLength, &inputLayout_), S_OK);
        context_->IASetInputLayout(inputLayout_.Get());
        ASSERT_EQ(device_->CreatePixelShader(pixelCode, pixelLength, nullptr, &pixelShader_), S_OK);
        const D3D11_SAMPLER_DESC samplerDesc = LinearClampSamplerDesc();
        ASSERT_EQ(device_->CreateSamplerState(&samplerDesc, &sampler_), S_OK);
    }

    D3D_FEATURE_LEVEL Level() const { return level_; }

    // `source` drawn over a whole width x height target, read back.
    Image Draw(const Image& source, UINT width, UINT height) {
        Image result{width, height, {}};
        const D3D11_TEXTURE2D_DESC sourceDesc = TextureDesc(source.width, source.height, D3D11_BIND_SHADER_RESOURCE);
        D3D11_SUBRESOURCE_DATA data{source.pixels.data(), source.width * 4, 0};
        ComPtr<ID3D11Texture2D> texture;
        EXPECT_EQ(device_->CreateTexture2D(&sourceDesc, &data, &texture), S_OK);
        const D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = WholeTextureViewDesc(sourceDesc);
        ComPtr<ID3D11ShaderResourceView> view;
        EXPECT_EQ(device_->CreateShaderResourceView(texture.Get(), &viewDesc, &view), S_OK);

        const D3D11_TEXTURE2D_DESC targetDesc = TextureDesc(width, height, D3D11_BIND_RENDER_TARGET);
        ComPtr<ID3D11Texture2D> target;
        EXPECT_EQ(device_->CreateTexture2D(&targetDesc, nullptr, &target), S_OK);
        ComPtr<ID3D11RenderTargetView> targetView;
        EXPECT_EQ(device_->CreateRenderTargetView(target.Get(), nullptr, &targetView), S_OK);

        TQUAD_VERTEX vertices[QUAD_VERTEX_COUNT];
        FillQuad(vertices, -1.0f, 1.0f, 1.0f, -1.0f);
        const D3D11_BUFFER_DESC bufferDesc = QuadBufferDesc();
        D3D11_SUBRESOURCE_DATA vertexData{vertices, 0, 0};
        ComPtr<ID3D11Buffer> vertexBuffer;
        EXPECT_EQ(device_->CreateBuffer(&bufferDesc, &vertexData, &vertexBuffer), S_OK);
        if (!texture || !view || !target || !targetView || !vertexBuffer) return result;

        const D3D11_VIEWPORT viewport{0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
        context_->RSSetViewports(1, &viewport);
        context_->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
        context_->OMSetRenderTargets(1, targetView.GetAddressOf(), nullptr);
        context_->VSSetShader(vertexShader_.Get(), nullptr, 0);
        context_->PSSetShader(pixelShader_.Get(), nullptr, 0);
        context_->PSSetShaderResources(textureSlot_, 1, view.GetAddressOf());
        context_->PSSetSamplers(samplerSlot_, 1, sampler_.GetAddressOf());
        context_->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const UINT stride = QUAD_VERTEX_STRIDE, offset = 0;
        context_->IASetVertexBuffers(0, 1, vertexBuffer.GetAddressOf(), &stride, &offset);
        context_->Draw(QUAD_VERTEX_COUNT, 0);

        const D3D11_TEXTURE2D_DESC stagingDesc = TextureDesc(width, height, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
        ComPtr<ID3D11Texture2D> staging;
        EXPECT_EQ(device_->CreateTexture2D(&stagingDesc, nullptr, &staging), S_OK);
        if (!staging) return result;
        context_->CopyResource(staging.Get(), target.Get());
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context_->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        if (mapped.pData == nullptr) return result;
        result.pixels.resize(size_t(width) * height);
        for (UINT y = 0; y < height; ++y) {
            std::memcpy(&result.pixels[size_t(y) * width], static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch,
                        width * 4);
        }
        context_->Unmap(staging.Get(), 0);
        return result;
    }

private:
    ComPtr<ID3D11Device> device_;
    ComPtr<ID3D11DeviceContext> context_;
    D3D_FEATURE_LEVEL level_{};
    ComPtr<ID3D11VertexShader> vertexShader_;
    ComPtr<ID3D11PixelShader> pixelShader_;
    ComPtr<ID3D11InputLayout> inputLayout_;
    ComPtr<ID3D11SamplerState> sampler_;
    UINT textureSlot_ = 0;
    UINT samplerSlot_ = 0;
};

// The driver type, and whether the device is held to feature level 9_1.
using DeviceKind = std::tuple<D3D_DRIVER_TYPE, bool>;

class RuntimeDraw : public testing::TestWithParam<DeviceKind> {
protected:
    void SetUp() override {
        const auto [driver, level9] = GetParam();
        const HRESULT hr = pipeline_.CreateDevice(driver, level9);
        if (driver == D3D_DRIVER_TYPE_WARP && FAILED(hr)) GTEST_SKIP() << "no WARP device here: " << std::hex << hr;
        ASSERT_EQ(hr, S_OK);
        if (level9) {
            ASSERT_EQ(pipeline_.Level(), D3D_FEATURE_LEVEL_9_1);
        }
        std::printf("device at feature level %x\n", unsigned(pipeline_.Level()));
        pipeline_.CreatePrograms(VertexShaderCode, sizeof(VertexShaderCode), PixelShaderCode, sizeof(PixelShaderCode));
    }

    Image Draw(const Image& source, UINT width, UINT height) { return pipeline_.Draw(source, width, height); }

    Pipeline pipeline_;
};

TEST_P(RuntimeDraw, SameSizeQuadCopiesEveryTexel) {
    const Image source = Pattern(37, 23);
    const Image drawn = Draw(source, source.width, source.height);
    ASSERT_EQ(drawn.pixels.size(), source.pixels.size());
    EXPECT_EQ(drawn.At(0, 0), source.At(0, 0)) << "top-left texel not at the top-left";
    for (UINT y = 0; y < source.height; ++y) {
        for (UINT x = 0; x < source.width; ++x) {
            ASSERT_EQ(drawn.At(x, y), source.At(x, y)) << "at " << x << ", " << y << std::hex;
        }
    }
}

// The runtime filters with fixed-point weights: the tolerance allows for 8
// bits of sub-texel precision (1/256 of the largest step between neighbours,
// 243 where a channel wraps) plus rounding.
TEST_P(RuntimeDraw, StretchedQuadIsFilteredWithinTolerance) {
    const Image source = Pattern(37, 23);
    const struct {
        UINT width, height;
    } sizes[] = {{111, 46}, {64, 64}, {20, 15}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        const Image drawn = Draw(source, size.width, size.height);
        ASSERT_EQ(drawn.pixels.size(), size_t(size.width) * size.height);
        double worst = 0;
        for (UINT y = 0; y < size.height; ++y) {
            for (UINT x = 0; x < size.width; ++x) {
                const double u = (x + 0.5) / size.width, v = (y + 0.5) / size.height;
                for (int channel = 0; channel < 4; ++channel) {
                    const double expected = Filtered(source, u, v, channel);
                    const double got = double(drawn.At(x, y) >> (8 * channel) & 0xFF);
                    worst = std::max(worst, std::abs(got - expected));
                    ASSERT_NEAR(got, expected, 2.0) << "at " << x << ", " << y << " channel " << channel;
                }
            }
        }
        std::printf("%u x %u: largest difference %.2f\n", size.width, size.height, worst);
    }
}

std::string DeviceName(const testing::TestParamInfo<DeviceKind>& info) {
    const auto [driver, level9] = info.param;
    return std::string(driver == D3D_DRIVER_TYPE_HARDWARE ? "Hardware" : "Warp") + (level9 ? "Level9_1" : "");
}

INSTANTIATE_TEST_SUITE_P(Devices, RuntimeDraw,
                         testing::Combine(testing::Values(D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP),
                                          testing::Bool()),
                         DeviceName);

// Programs that need the steps shader model 2 lacks (division, two-lane dot
// products, saturation in a vertex program, a swizzled address, other
// registers): at feature level 9_1 the runtime runs their level-9 form, and
// it has to draw what their shader model 4 form draws at 11_0.
TEST(Level9Variations, DrawAsTheirShaderModel4Form) {
    const struct {
        const char* name;
        const unsigned char* vertexCode;
        size_t vertexLength;
        const unsigned char* pixelCode;
        size_t pixelLength;
        UINT textureSlot, samplerSlot;
        bool copies;  // the draw must reproduce the source texel for texel
    } cases[] = {
        {"roundabout vertex program", RoundaboutCode, sizeof(RoundaboutCode), PixelShaderCode,
         sizeof(PixelShaderCode), 0, 0, true},
        {"arithmetic around the sample", VertexShaderCode, sizeof(VertexShaderCode), SampleArithmeticCode,
         sizeof(SampleArithmeticCode), 3, 2, false},
    };
    const Image source = Pattern(37, 23);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image drawn[2];
        for (bool level9 : {false, true}) {
            Pipeline pipeline;
            ASSERT_EQ(pipeline.CreateDevice(D3D_DRIVER_TYPE_HARDWARE, level9), S_OK);
            pipeline.CreatePrograms(c.vertexCode, c.vertexLength, c.pixelCode, c.pixelLength, c.textureSlot,
                                    c.samplerSlot);
            if (testing::Test::HasFatalFailure()) return;
            drawn[level9] = pipeline.Draw(source, source.width, source.height);
            ASSERT_EQ(drawn[level9].pixels.size(), source.pixels.size());
        }
        int worst = 0;
        for (UINT y = 0; y < source.height; ++y) {
            for (UINT x = 0; x < source.width; ++x) {
                if (c.copies) {
                    ASSERT_EQ(drawn[1].At(x, y), source.At(x, y)) << "level 9_1 at " << x << ", " << y;
                    ASSERT_EQ(drawn[0].At(x, y), source.At(x, y)) << "level 11_0 at " << x << ", " << y;
                }
                for (int channel = 0; channel < 4; ++channel) {
                    const int level11 = int(drawn[0].At(x, y) >> (8 * channel) & 0xFF);
                    const int level9 = int(drawn[1].At(x, y) >> (8 * channel) & 0xFF);
                    worst = std::max(worst, std::abs(level11 - level9));
                    ASSERT_NEAR(level9, level11, 1) << "at " << x << ", " << y << " channel " << channel;
                }
            }
        }
        std::printf("%s: largest difference between the levels %d\n", c.name, worst);
    }
}

}  // namespace
