// Once warmed up, a frame's worth of context work (binding, drawing, copying,
// mapping, the keyed-mutex hand-over and Present, also into buffers the
// window offers) allocates nothing. This program counts every operator new.

#include "AllocationCounter.h"
#include "GraphicsFixture.h"

namespace graphics_test {
namespace {

class SteadyStateAllocationTest : public GraphicsTest {};

TEST_F(SteadyStateAllocationTest, AFrameOfContextWorkAllocatesNothing) {
    for (const bool offers : {false, true}) {
        SCOPED_TRACE(offers ? "the window's buffers" : "the swap chain's own buffer");
        HWND window = CreateShownWindow(48, 32);
        HostWindow(window).SetOffersStorage(offers);
        ComPtr<IDXGIDevice> dxgiDevice;
        ASSERT_EQ(device_.As(&dxgiDevice), S_OK);
        ComPtr<IDXGIAdapter> adapter;
        ASSERT_EQ(dxgiDevice->GetAdapter(adapter.GetAddressOf()), S_OK);
        ComPtr<IDXGIFactory2> factory;
        ASSERT_EQ(adapter->GetParent(IID_PPV_ARGS(factory.GetAddressOf())), S_OK);
        const DXGI_SWAP_CHAIN_DESC1 chainDesc{0, 0, DXGI_FORMAT_B8G8R8A8_UNORM, FALSE, {1, 0},
                                              DXGI_USAGE_RENDER_TARGET_OUTPUT, 2, DXGI_SCALING_STRETCH,
                                              DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL, DXGI_ALPHA_MODE_UNSPECIFIED, 0};
        ComPtr<IDXGISwapChain1> swapChain;
        ASSERT_EQ(factory->CreateSwapChainForHwnd(device_.Get(), window, &chainDesc, nullptr, nullptr,
                                                  swapChain.GetAddressOf()),
                  S_OK);
        ComPtr<ID3D11Texture2D> backBuffer;
        ASSERT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(backBuffer.GetAddressOf())), S_OK);

        const ComPtr<ID3D11Texture2D> surface = MakeTexture(TextureDesc(
            64, 40, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, D3D11_USAGE_DEFAULT, 0,
            D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX));
        ComPtr<IDXGIKeyedMutex> mutex;
        ASSERT_EQ(surface.As(&mutex), S_OK);
        const ComPtr<ID3D11Texture2D> frame = MakeTexture(Pattern(64, 40));
        const ComPtr<ID3D11Texture2D> staging =
            MakeTexture(TextureDesc(16, 16, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ));
        BindQuadPipeline(surface.Get(), backBuffer.Get());
        backBuffer.Reset();
        const std::vector<QuadVertex> quad = Quad(-1, 1, 1, -1);
        const D3D11_BUFFER_DESC bufferDesc{static_cast<UINT>(quad.size() * sizeof(QuadVertex)), D3D11_USAGE_DEFAULT,
                                           D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
        const D3D11_SUBRESOURCE_DATA bufferData{quad.data(), 0, 0};
        ComPtr<ID3D11Buffer> vertices;
        ASSERT_EQ(device_->CreateBuffer(&bufferDesc, &bufferData, vertices.GetAddressOf()), S_OK);
        const UINT stride = sizeof(QuadVertex);
        const UINT offset = 0;
        const D3D11_BOX box{8, 8, 0, 24, 24, 1};
        const float factor[4] = {0, 0, 0, 0};

        const auto frameOfWork = [&] {
            EXPECT_EQ(mutex->AcquireSync(0, 0), S_OK);
            context_->CopySubresourceRegion(surface.Get(), 0, 4, 4, 0, frame.Get(), 0, &box);
            EXPECT_EQ(mutex->ReleaseSync(1), S_OK);
            EXPECT_EQ(mutex->AcquireSync(1, 0), S_OK);
            context_->OMSetBlendState(nullptr, factor, 0xFFFFFFFF);
            context_->IASetVertexBuffers(0, 1, vertices.GetAddressOf(), &stride, &offset);
            context_->Draw(6, 0);
            context_->CopySubresourceRegion(staging.Get(), 0, 0, 0, 0, surface.Get(), 0, &box);
            D3D11_MAPPED_SUBRESOURCE mapped{};
            EXPECT_EQ(context_->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped), S_OK);
            context_->Unmap(staging.Get(), 0);
            EXPECT_EQ(mutex->ReleaseSync(0), S_OK);
            EXPECT_EQ(swapChain->Present(1, 0), S_OK);
        };
        for (int i = 0; i < 6; ++i) frameOfWork();
        const uint64_t before = test_support::Allocations();
        ASSERT_GT(before, 0u) << "the counter sees the set-up";
        for (int i = 0; i < 20; ++i) frameOfWork();
        EXPECT_EQ(test_support::Allocations() - before, 0u);
        EXPECT_EQ(HostWindow(window).StoredPresents() + HostWindow(window).StoredSkips() > 20u, offers);
    }
}

}  // namespace
}  // namespace graphics_test
