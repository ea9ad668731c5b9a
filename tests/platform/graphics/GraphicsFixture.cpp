#include "GraphicsFixture.h"

#include <cstring>

#include "PixelShader.h"
#include "InstallSimulatedHost.h"
#include "SimulatedWindowOf.h"
#include "TestWindow.h"
#include "vertexShader.h"

namespace graphics_test {

namespace {

constexpr wchar_t kWindowClass[] = L"GraphicsTestWindow";

const D3D11_INPUT_ELEMENT_DESC kQuadLayout[2] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

}  // namespace

Pixels Pattern(UINT width, UINT height) {
    Pixels pixels{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            pixels.values[static_cast<size_t>(y) * width + x] = 0xFF000000u | (x * 7 % 256) << 16 |
                                                                 (y * 13 % 256) << 8 | ((x + y * width) % 251);
        }
    }
    return pixels;
}

std::vector<QuadVertex> Quad(float left, float top, float right, float bottom, float u0, float v0, float u1,
                             float v1) {
    const QuadVertex bottomLeft{left, bottom, 0, u0, v1};
    const QuadVertex topLeft{left, top, 0, u0, v0};
    const QuadVertex bottomRight{right, bottom, 0, u1, v1};
    const QuadVertex topRight{right, top, 0, u1, v0};
    return {bottomLeft, topLeft, bottomRight, bottomRight, topLeft, topRight};
}

void GraphicsTest::SetUp() {
    host_ = platform::sim::InstallSimulatedHostForTest();
    device_ = CreateDevice(&context_);
    ASSERT_TRUE(device_);
    ASSERT_NE(test_support::RegisterTestWindowClass(kWindowClass, DefWindowProcW), 0);
}

void GraphicsTest::TearDown() {
    context_.Reset();
    device_.Reset();
    for (HWND window : windows_) DestroyWindow(window);
    PumpMessages();
}

ComPtr<ID3D11Texture2D> GraphicsTest::MakeTexture(const Pixels& pixels, UINT bind, UINT misc) {
    const D3D11_TEXTURE2D_DESC desc = TextureDesc(pixels.width, pixels.height, bind, D3D11_USAGE_DEFAULT, 0, misc);
    const D3D11_SUBRESOURCE_DATA data{pixels.values.data(), pixels.width * 4, 0};
    ComPtr<ID3D11Texture2D> texture;
    EXPECT_EQ(device_->CreateTexture2D(&desc, &data, texture.GetAddressOf()), S_OK);
    return texture;
}

ComPtr<ID3D11Texture2D> GraphicsTest::MakeTexture(const D3D11_TEXTURE2D_DESC& desc) {
    ComPtr<ID3D11Texture2D> texture;
    EXPECT_EQ(device_->CreateTexture2D(&desc, nullptr, texture.GetAddressOf()), S_OK);
    return texture;
}

Pixels GraphicsTest::ReadBack(ID3D11Texture2D* texture) {
    ComPtr<ID3D11Device> device;
    texture->GetDevice(device.GetAddressOf());
    ComPtr<ID3D11DeviceContext> context;
    device->GetImmediateContext(context.GetAddressOf());
    D3D11_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    const D3D11_TEXTURE2D_DESC stagingDesc =
        TextureDesc(desc.Width, desc.Height, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
    ComPtr<ID3D11Texture2D> staging;
    EXPECT_EQ(device->CreateTexture2D(&stagingDesc, nullptr, staging.GetAddressOf()), S_OK);
    context->CopyResource(staging.Get(), texture);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_EQ(context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    Pixels pixels{desc.Width, desc.Height, std::vector<uint32_t>(static_cast<size_t>(desc.Width) * desc.Height)};
    for (UINT y = 0; y < desc.Height && mapped.pData != nullptr; ++y) {
        std::memcpy(&pixels.values[static_cast<size_t>(y) * desc.Width],
                    static_cast<const uint8_t*>(mapped.pData) + static_cast<size_t>(y) * mapped.RowPitch,
                    desc.Width * 4);
    }
    context->Unmap(staging.Get(), 0);
    return pixels;
}

void GraphicsTest::BindQuadPipeline(ID3D11Texture2D* source, ID3D11Texture2D* target) {
    ComPtr<ID3D11VertexShader> vertexShader;
    ComPtr<ID3D11PixelShader> pixelShader;
    ComPtr<ID3D11InputLayout> layout;
    ASSERT_EQ(device_->CreateVertexShader(VertexShaderCode, VertexShaderCodeLength, nullptr,
                                          vertexShader.GetAddressOf()),
              S_OK);
    ASSERT_EQ(device_->CreateInputLayout(kQuadLayout, 2, VertexShaderCode, VertexShaderCodeLength,
                                         layout.GetAddressOf()),
              S_OK);
    ASSERT_EQ(device_->CreatePixelShader(PixelShaderCode, PixelShaderCodeLength, nullptr, pixelShader.GetAddressOf()),
              S_OK);
    D3D11_SAMPLER_DESC samplerDesc{};
    samplerDesc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    samplerDesc.AddressU = samplerDesc.AddressV = samplerDesc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    samplerDesc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    samplerDesc.MaxLOD = D3D11_FLOAT32_MAX;
    ComPtr<ID3D11SamplerState> sampler;
    ASSERT_EQ(device_->CreateSamplerState(&samplerDesc, sampler.GetAddressOf()), S_OK);
    ComPtr<ID3D11ShaderResourceView> view;
    ASSERT_EQ(device_->CreateShaderResourceView(source, nullptr, view.GetAddressOf()), S_OK);
    ComPtr<ID3D11RenderTargetView> targetView;
    ASSERT_EQ(device_->CreateRenderTargetView(target, nullptr, targetView.GetAddressOf()), S_OK);
    D3D11_TEXTURE2D_DESC targetDesc{};
    target->GetDesc(&targetDesc);
    const D3D11_VIEWPORT viewport{0, 0, float(targetDesc.Width), float(targetDesc.Height), 0, 1};

    // The context keeps all of it bound after the local references go.
    context_->IASetInputLayout(layout.Get());
    context_->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context_->VSSetShader(vertexShader.Get(), nullptr, 0);
    context_->PSSetShader(pixelShader.Get(), nullptr, 0);
    context_->PSSetShaderResources(0, 1, view.GetAddressOf());
    context_->PSSetSamplers(0, 1, sampler.GetAddressOf());
    context_->OMSetRenderTargets(1, targetView.GetAddressOf(), nullptr);
    context_->RSSetViewports(1, &viewport);
}

void GraphicsTest::DrawVertices(const std::vector<QuadVertex>& vertices) {
    const D3D11_BUFFER_DESC desc{static_cast<UINT>(vertices.size() * sizeof(QuadVertex)), D3D11_USAGE_DEFAULT,
                                 D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA data{vertices.data(), 0, 0};
    ComPtr<ID3D11Buffer> buffer;
    ASSERT_EQ(device_->CreateBuffer(&desc, &data, buffer.GetAddressOf()), S_OK);
    const UINT stride = sizeof(QuadVertex);
    const UINT offset = 0;
    context_->IASetVertexBuffers(0, 1, buffer.GetAddressOf(), &stride, &offset);
    context_->Draw(static_cast<UINT>(vertices.size()), 0);
}

HWND GraphicsTest::CreateShownWindow(UINT width, UINT height) {
    HWND window = test_support::CreateShownTestWindow(kWindowClass, L"Graphics test", width, height);
    EXPECT_NE(window, nullptr);
    if (window) windows_.push_back(window);
    return window;
}

platform::sim::SimulatedWindow& GraphicsTest::HostWindow(HWND window) {
    auto native = platform::sim::SimulatedWindowOf(window);
    if (!native) throw std::runtime_error("the test window has no simulated window");
    return *native;
}

void GraphicsTest::PumpMessages() { test_support::DispatchPendingMessages(); }

int GraphicsTest::TakeMessages(UINT message) {
    int count = 0;
    MSG taken{};
    while (PeekMessageW(&taken, nullptr, 0, 0, PM_REMOVE)) {
        if (taken.message == message) {
            ++count;
        } else {
            DispatchMessageW(&taken);
        }
    }
    return count;
}

}  // namespace graphics_test
