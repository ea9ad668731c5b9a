// The embedded shader programs and their input layout, created the way the
// output set-up and each capture thread create them, at every feature level
// a device may come up with.
#include <cstddef>

#include <gtest/gtest.h>

#include "ShaderPrograms.h"
#include "commonTypes.h"
#include "InstallSimulatedHost.h"

namespace {

TEST(ShaderProgramsTest, LayoutDescribesTheQuadVertex) {
    EXPECT_EQ(QUAD_INPUT_LAYOUT[0].AlignedByteOffset, offsetof(TQUAD_VERTEX, Pos));
    EXPECT_EQ(QUAD_INPUT_LAYOUT[1].AlignedByteOffset, offsetof(TQUAD_VERTEX, Tex));
}

TEST(ShaderProgramsTest, CreateOnEveryFeatureLevel) {
    auto host = platform::sim::InstallSimulatedHostForTest();
    for (D3D_FEATURE_LEVEL level : {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                    D3D_FEATURE_LEVEL_9_1}) {
        SCOPED_TRACE(testing::Message() << "feature level " << std::hex << level);
        ComPtr<ID3D11Device> device;
        ComPtr<ID3D11DeviceContext> context;
        D3D_FEATURE_LEVEL created{};
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1, D3D11_SDK_VERSION,
                                    &device, &created, &context),
                  S_OK);
        EXPECT_EQ(created, level);

        ComPtr<ID3D11VertexShader> vertexShader;
        EXPECT_EQ(device->CreateVertexShader(VertexShaderCode, sizeof(VertexShaderCode), nullptr, &vertexShader),
                  S_OK);
        ComPtr<ID3D11InputLayout> inputLayout;
        EXPECT_EQ(device->CreateInputLayout(QUAD_INPUT_LAYOUT, 2, VertexShaderCode, sizeof(VertexShaderCode),
                                            &inputLayout),
                  S_OK);
        ComPtr<ID3D11PixelShader> pixelShader;
        EXPECT_EQ(device->CreatePixelShader(PixelShaderCode, sizeof(PixelShaderCode), nullptr, &pixelShader), S_OK);
    }
}

}  // namespace
