// What the device tests share: a fresh simulated host, one device with its
// context, textures made from pixel lists and read back through a staging
// copy, the quad shaders, and shown windows for swap chains.
#pragma once

#include <cstdint>
#include <vector>

#include <d3d11.h>
#include <dxgi1_2.h>
#include <gtest/gtest.h>
#include <wrl/client.h>

#include "TestDevice.h"
#include "TextureDescription.h"
#include "hosts/sim/SimulatedHost.h"
#include "hosts/sim/SimulatedWindow.h"

namespace graphics_test {

using Microsoft::WRL::ComPtr;

// Pixels as 0xAARRGGBB values (B8G8R8A8 in memory), rows without gaps.
struct Pixels {
    UINT width = 0;
    UINT height = 0;
    std::vector<uint32_t> values;

    uint32_t At(UINT x, UINT y) const { return values[static_cast<size_t>(y) * width + x]; }
};

// Every pixel different, so a misplaced texel shows.
Pixels Pattern(UINT width, UINT height);

struct QuadVertex {
    float x, y, z, u, v;
};
// The two triangles of a rectangle: corners in normalised device
// coordinates, texture coordinates from (u0, v0) at the top left.
std::vector<QuadVertex> Quad(float left, float top, float right, float bottom, float u0 = 0.0f, float v0 = 0.0f,
                             float u1 = 1.0f, float v1 = 1.0f);

using test_support::CreateDevice;
using test_support::OpenSharedSurface;
using test_support::SharedHandleOf;

using test_support::TextureDesc;

class GraphicsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ComPtr<ID3D11Texture2D> MakeTexture(const Pixels& pixels, UINT bind = D3D11_BIND_SHADER_RESOURCE,
                                        UINT misc = 0);
    ComPtr<ID3D11Texture2D> MakeTexture(const D3D11_TEXTURE2D_DESC& desc);
    // Through a staging copy on the texture's own device.
    Pixels ReadBack(ID3D11Texture2D* texture);

    // Binds the quad shaders, their input layout, the linear clamping sampler, `source`
    // at t0 and `target` as the render target with a viewport over all of it.
    void BindQuadPipeline(ID3D11Texture2D* source, ID3D11Texture2D* target);
    void DrawVertices(const std::vector<QuadVertex>& vertices);

    // A shown top-level window of the given client size.
    HWND CreateShownWindow(UINT width, UINT height);
    platform::sim::SimulatedWindow& HostWindow(HWND window);
    void PumpMessages();
    // Delivers what is pending and counts the `message` messages among it.
    int TakeMessages(UINT message);

    std::shared_ptr<platform::sim::SimulatedHost> host_;
    ComPtr<ID3D11Device> device_;
    ComPtr<ID3D11DeviceContext> context_;
    std::vector<HWND> windows_;
};

}  // namespace graphics_test
