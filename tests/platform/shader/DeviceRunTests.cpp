// Variations of the shader sources compiled here and drawn by the device:
// other field orders, registers, swizzles and arithmetic reach the right
// pixels, and the stages link by semantic rather than by register. And the
// level-9 form, without which a 9_x device refuses a shader.
#include <gtest/gtest.h>

#include "Compiler.h"
#include "GraphicsFixture.h"
#include "PixelShader.h"
#include "ShaderTestSupport.h"
#include "shader/Level9Format.h"
#include "vertexShader.h"

namespace {

using graphics_test::ComPtr;
using graphics_test::Pixels;
using graphics_test::TextureDesc;

const D3D11_INPUT_ELEMENT_DESC kQuadLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// Texture coordinate first in both structs, so its registers differ from
// the embedded program's.
const char* const kVertexSource = R"(
struct VIn { float2 uv : TEXCOORD; float4 p : POSITION; };
struct VOut { float2 uv : TEXCOORD; float4 p : SV_POSITION; };
VOut VS(VIn v) { return v; }
)";

const char* const kPixelGlobals = R"(
Texture2D picture : register(t3);
SamplerState pick : register(s2);
)";

class DeviceRun : public graphics_test::GraphicsTest {
protected:
    std::vector<uint8_t> Compile(const std::string& source, const char* profile, const char* entry) {
        const shaderc::CompileResult result = shaderc::Compile(source, "device.hlsl", profile, entry);
        EXPECT_TRUE(result.ok) << result.diagnostic;
        return result.bytecode;
    }

    // Draws `source` over a same-sized target through the compiled pair,
    // the texture at t3 and a point sampler at s2.
    Pixels Draw(const Pixels& source, const std::string& pixelSource) {
        const std::vector<uint8_t> vs = Compile(kVertexSource, "vs_4_0_level_9_1", "VS");
        const std::vector<uint8_t> ps = Compile(pixelSource, "ps_4_0_level_9_1", "PS");
        const ComPtr<ID3D11Texture2D> texture = MakeTexture(source);
        const ComPtr<ID3D11Texture2D> target =
            MakeTexture(TextureDesc(source.width, source.height, D3D11_BIND_RENDER_TARGET));
        BindQuadPipeline(texture.Get(), target.Get());

        ComPtr<ID3D11VertexShader> vertexShader;
        ComPtr<ID3D11PixelShader> pixelShader;
        ComPtr<ID3D11InputLayout> layout;
        EXPECT_EQ(device_->CreateVertexShader(vs.data(), vs.size(), nullptr, vertexShader.GetAddressOf()), S_OK);
        EXPECT_EQ(device_->CreateInputLayout(kQuadLayout, 2, vs.data(), vs.size(), layout.GetAddressOf()), S_OK);
        EXPECT_EQ(device_->CreatePixelShader(ps.data(), ps.size(), nullptr, pixelShader.GetAddressOf()), S_OK);
        D3D11_SAMPLER_DESC samplerDesc{};
        samplerDesc.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
        samplerDesc.AddressU = samplerDesc.AddressV = samplerDesc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        samplerDesc.ComparisonFunc = D3D11_COMPARISON_NEVER;
        samplerDesc.MaxLOD = D3D11_FLOAT32_MAX;
        ComPtr<ID3D11SamplerState> sampler;
        EXPECT_EQ(device_->CreateSamplerState(&samplerDesc, sampler.GetAddressOf()), S_OK);
        ComPtr<ID3D11ShaderResourceView> view;
        EXPECT_EQ(device_->CreateShaderResourceView(texture.Get(), nullptr, view.GetAddressOf()), S_OK);

        context_->IASetInputLayout(layout.Get());
        context_->VSSetShader(vertexShader.Get(), nullptr, 0);
        context_->PSSetShader(pixelShader.Get(), nullptr, 0);
        context_->PSSetShaderResources(3, 1, view.GetAddressOf());
        context_->PSSetSamplers(2, 1, sampler.GetAddressOf());
        DrawVertices(graphics_test::Quad(-1, 1, 1, -1));
        return ReadBack(target.Get());
    }
};

TEST_F(DeviceRun, SwappedCoordinatesTransposeTheImage) {
    // Inputs in the other order as well: SV_POSITION after TEXCOORD.
    const Pixels source = graphics_test::Pattern(16, 16);
    const Pixels drawn = Draw(source, std::string(kPixelGlobals) +
                                          "float4 PS(float2 uv : TEXCOORD, float4 pos : SV_POSITION) : SV_Target\n"
                                          "{ return picture.Sample(pick, uv.yx); }\n");
    for (UINT y = 0; y < source.height; ++y) {
        for (UINT x = 0; x < source.width; ++x) ASSERT_EQ(drawn.At(x, y), source.At(y, x)) << "at " << x << ", " << y;
    }
}

TEST_F(DeviceRun, ArithmeticInvertsEveryChannel) {
    const Pixels source = graphics_test::Pattern(20, 12);
    const Pixels drawn = Draw(source, std::string(kPixelGlobals) +
                                          "struct PIn { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD; };\n"
                                          "float4 PS(PIn input) : SV_Target\n"
                                          "{ return float4(1, 1, 1, 1) - picture.Sample(pick, input.Tex); }\n");
    for (UINT y = 0; y < source.height; ++y) {
        for (UINT x = 0; x < source.width; ++x) {
            ASSERT_EQ(drawn.At(x, y), 0xFFFFFFFFu - source.At(x, y)) << "at " << x << ", " << y;
        }
    }
}

// As the real runtime does: a device at feature level 9_1 creates shaders only
// from their level-9 form; the same bytecode without it still serves 10_0,
// and the input layout, which reads only the signature, serves both.
TEST_F(DeviceRun, Level9DevicesNeedTheLevel9Form) {
    const std::vector<uint8_t> vertex(VertexShaderCode, VertexShaderCode + VertexShaderCodeLength);
    const std::vector<uint8_t> pixel(PixelShaderCode, PixelShaderCode + PixelShaderCodeLength);
    const std::vector<uint8_t> strippedVertex =
        shadertest::ReplaceChunk(vertex, platform::shader::level9::kChunkAon9, nullptr);
    const std::vector<uint8_t> strippedPixel =
        shadertest::ReplaceChunk(pixel, platform::shader::level9::kChunkAon9, nullptr);
    for (D3D_FEATURE_LEVEL level : {D3D_FEATURE_LEVEL_9_1, D3D_FEATURE_LEVEL_10_0}) {
        SCOPED_TRACE(testing::Message() << "feature level " << std::hex << level);
        ComPtr<ID3D11Device> device;
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1, D3D11_SDK_VERSION,
                                    device.GetAddressOf(), nullptr, nullptr),
                  S_OK);
        const HRESULT stripped = level == D3D_FEATURE_LEVEL_9_1 ? E_INVALIDARG : S_OK;
        ComPtr<ID3D11VertexShader> vertexShader;
        EXPECT_EQ(device->CreateVertexShader(vertex.data(), vertex.size(), nullptr, vertexShader.GetAddressOf()), S_OK);
        EXPECT_EQ(device->CreateVertexShader(strippedVertex.data(), strippedVertex.size(), nullptr,
                                             vertexShader.ReleaseAndGetAddressOf()),
                  stripped);
        ComPtr<ID3D11PixelShader> pixelShader;
        EXPECT_EQ(device->CreatePixelShader(pixel.data(), pixel.size(), nullptr, pixelShader.GetAddressOf()), S_OK);
        EXPECT_EQ(device->CreatePixelShader(strippedPixel.data(), strippedPixel.size(), nullptr,
                                            pixelShader.ReleaseAndGetAddressOf()),
                  stripped);
        if (stripped != S_OK) {
            EXPECT_EQ(pixelShader, nullptr);
        }
        ComPtr<ID3D11InputLayout> layout;
        EXPECT_EQ(device->CreateInputLayout(kQuadLayout, 2, strippedVertex.data(), strippedVertex.size(),
                                            layout.GetAddressOf()),
                  S_OK);
    }
}

}  // namespace
