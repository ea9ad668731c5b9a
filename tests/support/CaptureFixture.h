// What the engine-level duplication tests share: a scripted desktop on a
// fresh simulated host, one capture device of ours with the resources a
// capture thread has, a shared surface covering the outputs, and pixel
// access to textures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CommonUnit.h"
#include "DesktopFixture.h"
#include "ShaderPrograms.h"
#include "TestDevice.h"
#include "TextureDescription.h"
#include "commonTypes.h"
#include "d3d11/DxgiInterop.h"

namespace duplication_tests {

// A texture's pixels as 0xAARRGGBB values, rows without gaps (alpha 0xFF
// where the storage does not keep it).
inline std::vector<uint32_t> ReadTexture(ID3D11Texture2D* texture, uint32_t& width, uint32_t& height) {
    platform::d3d11::interop::TexturePixels view;
    if (!platform::d3d11::interop::ReadPixels(texture, view)) return {};
    width = view.width;
    height = view.height;
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) std::memcpy(&pixels[size_t(y) * width], view.data + size_t(y) * view.rowPitch, width * 4);
    for (uint32_t& pixel : pixels) pixel |= platform::raster::AlphaFill(view.layout);
    return pixels;
}

inline void WriteTexture(ID3D11Texture2D* texture, const std::vector<uint32_t>& pixels) {
    platform::d3d11::interop::TextureWrite write(texture);
    ASSERT_TRUE(write.IsOpen());
    const platform::d3d11::interop::TexturePixels& view = write.Pixels();
    for (uint32_t y = 0; y < view.height; ++y) {
        std::memcpy(view.data + size_t(y) * view.rowPitch, &pixels[size_t(y) * view.width], view.width * 4);
    }
    write.WrittenWhole();
}

// A device with what a capture thread's set-up gives it: the quad shaders,
// the input layout bound to the immediate context, and a linear sampler.
inline TDX_RESOURCES MakeCaptureResources() {
    TDX_RESOURCES resources;
    resources.Device = test_support::CreateDevice(&resources.Context);
    if (!resources.Device) return resources;
    ID3D11Device* device = resources.Device.Get();
    EXPECT_EQ(device->CreateVertexShader(VertexShaderCode, VertexShaderCodeLength, nullptr, &resources.VertexShader),
              S_OK);
    EXPECT_EQ(device->CreateInputLayout(QUAD_INPUT_LAYOUT, 2, VertexShaderCode, VertexShaderCodeLength,
                                        &resources.InputLayout),
              S_OK);
    resources.Context->IASetInputLayout(resources.InputLayout.Get());
    EXPECT_EQ(device->CreatePixelShader(PixelShaderCode, PixelShaderCodeLength, nullptr, &resources.PixelShader),
              S_OK);
    D3D11_SAMPLER_DESC sampler{};
    sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    sampler.ComparisonFunc = D3D11_COMPARISON_NEVER;
    sampler.MaxLOD = D3D11_FLOAT32_MAX;
    EXPECT_EQ(device->CreateSamplerState(&sampler, &resources.Sampler), S_OK);
    return resources;
}

class CaptureFixture : public DesktopFixture {
public:
    explicit CaptureFixture(std::vector<platform::HostOutputDesc> outputs)
        : DesktopFixture(std::move(outputs)), Resources(MakeCaptureResources()) {}

    // The union of the outputs' desktop rectangles.
    RECT DesktopBounds() const { return test_support::DesktopBoundsOf(desktop->Outputs()); }

    // A surface as the output set-up makes it, on the capture device; the
    // output set-up's own adds D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX.
    ComPtr<ID3D11Texture2D> MakeSharedSurface(UINT width, UINT height, UINT miscFlags = 0) {
        const D3D11_TEXTURE2D_DESC desc = test_support::TextureDesc(
            width, height, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DEFAULT, 0, miscFlags);
        ComPtr<ID3D11Texture2D> texture;
        EXPECT_EQ(Resources.Device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
        return texture;
    }

    std::vector<std::wstring> BoxTexts() const {
        std::vector<std::wstring> texts;
        for (const auto& box : host->MessageBoxes().Shown()) texts.push_back(box.text);
        return texts;
    }

    TDX_RESOURCES Resources;
};

}  // namespace duplication_tests
