// Swap chains on windows: the description checks, Present with its sync
// interval and occlusion status, the occlusion notices, and resizing.
#include <functional>
#include <string>
#include <vector>

#include "GraphicsFixture.h"
#include "d3d11/DeviceControl.h"

namespace graphics_test {
namespace {

constexpr UINT kOcclusionMessage = WM_USER;

class SwapChainTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ComPtr<IDXGIDevice> dxgiDevice;
        ASSERT_EQ(device_.As(&dxgiDevice), S_OK);
        ComPtr<IDXGIAdapter> adapter;
        ASSERT_EQ(dxgiDevice->GetParent(IID_PPV_ARGS(adapter.GetAddressOf())), S_OK);
        ASSERT_EQ(adapter->GetParent(IID_PPV_ARGS(factory_.GetAddressOf())), S_OK);
    }
    void TearDown() override {
        factory_.Reset();
        GraphicsTest::TearDown();
    }

    static DXGI_SWAP_CHAIN_DESC1 FlipDesc(UINT width = 0, UINT height = 0) {
        return DXGI_SWAP_CHAIN_DESC1{width, height, DXGI_FORMAT_B8G8R8A8_UNORM, FALSE, {1, 0},
                                     DXGI_USAGE_RENDER_TARGET_OUTPUT, 2, DXGI_SCALING_STRETCH,
                                     DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL, DXGI_ALPHA_MODE_UNSPECIFIED, 0};
    }
    HRESULT Create(HWND window, const DXGI_SWAP_CHAIN_DESC1& desc, ComPtr<IDXGISwapChain1>& swapChain) {
        return factory_->CreateSwapChainForHwnd(device_.Get(), window, &desc, nullptr, nullptr,
                                                swapChain.ReleaseAndGetAddressOf());
    }
    // Fills the back buffer with one colour through a render target view.
    void Fill(IDXGISwapChain1* swapChain, const float colour[4]) {
        ComPtr<ID3D11Texture2D> buffer;
        ASSERT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(buffer.GetAddressOf())), S_OK);
        ComPtr<ID3D11RenderTargetView> view;
        ASSERT_EQ(device_->CreateRenderTargetView(buffer.Get(), nullptr, view.GetAddressOf()), S_OK);
        context_->ClearRenderTargetView(view.Get(), colour);
    }

    ComPtr<IDXGIFactory2> factory_;
};

TEST_F(SwapChainTest, DescriptionChecks) {
    HWND window = CreateShownWindow(64, 32);
    const auto with = [](auto change) {
        DXGI_SWAP_CHAIN_DESC1 desc = FlipDesc();
        change(desc);
        return desc;
    };
    const struct {
        std::string name;
        std::function<HRESULT()> call;
        HRESULT expected;
    } cases[] = {
        {"flip model, two buffers", [&] { ComPtr<IDXGISwapChain1> s; return Create(window, FlipDesc(), s); }, S_OK},
        {"bitblt model, one buffer",
         [&] {
             ComPtr<IDXGISwapChain1> s;
             return Create(window, with([](auto& d) { d.SwapEffect = DXGI_SWAP_EFFECT_DISCARD; d.BufferCount = 1; }), s);
         },
         S_OK},
        {"flip model, one buffer",
         [&] { ComPtr<IDXGISwapChain1> s; return Create(window, with([](auto& d) { d.BufferCount = 1; }), s); },
         DXGI_ERROR_INVALID_CALL},
        {"seventeen buffers",
         [&] { ComPtr<IDXGISwapChain1> s; return Create(window, with([](auto& d) { d.BufferCount = 17; }), s); },
         DXGI_ERROR_INVALID_CALL},
        {"multisampled",
         [&] { ComPtr<IDXGISwapChain1> s; return Create(window, with([](auto& d) { d.SampleDesc.Count = 4; }), s); },
         DXGI_ERROR_INVALID_CALL},
        {"vertex format",
         [&] {
             ComPtr<IDXGISwapChain1> s;
             return Create(window, with([](auto& d) { d.Format = DXGI_FORMAT_R32G32_FLOAT; }), s);
         },
         DXGI_ERROR_INVALID_CALL},
        {"premultiplied alpha on a window",
         [&] {
             ComPtr<IDXGISwapChain1> s;
             return Create(window, with([](auto& d) { d.AlphaMode = DXGI_ALPHA_MODE_PREMULTIPLIED; }), s);
         },
         DXGI_ERROR_INVALID_CALL},
        {"no description",
         [&] {
             ComPtr<IDXGISwapChain1> s;
             return factory_->CreateSwapChainForHwnd(device_.Get(), window, nullptr, nullptr, nullptr,
                                                     s.GetAddressOf());
         },
         DXGI_ERROR_INVALID_CALL},
        {"no device",
         [&] {
             ComPtr<IDXGISwapChain1> s;
             const DXGI_SWAP_CHAIN_DESC1 desc = FlipDesc();
             return factory_->CreateSwapChainForHwnd(nullptr, window, &desc, nullptr, nullptr, s.GetAddressOf());
         },
         DXGI_ERROR_INVALID_CALL},
        {"no live window",
         [&] {
             ComPtr<IDXGISwapChain1> s;
             return Create(reinterpret_cast<HWND>(uintptr_t{0xDEAD0}), FlipDesc(), s);
         },
         E_INVALIDARG},
    };
    for (const auto& row : cases) EXPECT_EQ(row.call(), row.expected) << row.name;
}

TEST_F(SwapChainTest, PresentShowsTheBackBufferAndWaitsForTheBlank) {
    HWND window = CreateShownWindow(40, 30);
    ComPtr<IDXGISwapChain1> swapChain;
    ASSERT_EQ(Create(window, FlipDesc(), swapChain), S_OK);
    DXGI_SWAP_CHAIN_DESC1 desc{};
    ASSERT_EQ(swapChain->GetDesc1(&desc), S_OK);
    EXPECT_EQ(desc.Width, 40u) << "width 0 takes the client width";
    EXPECT_EQ(desc.Height, 30u);
    const float red[4] = {1, 0, 0, 1};
    Fill(swapChain.Get(), red);

    platform::sim::SimulatedWindow& shown = HostWindow(window);
    const uint64_t waits = shown.VerticalBlankWaits();
    EXPECT_EQ(swapChain->Present(1, 0), S_OK);
    EXPECT_EQ(shown.PresentCount(), 1u);
    EXPECT_EQ(shown.VerticalBlankWaits(), waits + 1);
    EXPECT_EQ(shown.PresentedPixel(39, 29), 0xFFFF0000u);
    EXPECT_EQ(swapChain->Present(0, 0), S_OK);
    EXPECT_EQ(shown.VerticalBlankWaits(), waits + 1);
    EXPECT_EQ(swapChain->Present(5, 0), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(swapChain->Present(0, DXGI_PRESENT_TEST), S_OK);
    EXPECT_EQ(shown.PresentCount(), 2u);

    host_->Faults().FailCall("IDXGISwapChain::Present", 1, DXGI_ERROR_DEVICE_HUNG);
    EXPECT_EQ(swapChain->Present(1, 0), DXGI_ERROR_DEVICE_HUNG);
    platform::d3d11::RemoveDevice(device_.Get(), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(swapChain->Present(1, 0), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(shown.PresentCount(), 2u);
}

TEST_F(SwapChainTest, OccludedWindowShowsNothingAndVisibilityChangesPostTheNotice) {
    HWND window = CreateShownWindow(16, 16);
    DWORD cookie = 0;
    ASSERT_EQ(factory_->RegisterOcclusionStatusWindow(window, kOcclusionMessage, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    ComPtr<IDXGISwapChain1> swapChain;
    ASSERT_EQ(Create(window, FlipDesc(), swapChain), S_OK);
    EXPECT_EQ(TakeMessages(kOcclusionMessage), 1) << "the first notice comes with the swap chain";

    platform::sim::SimulatedWindow& shown = HostWindow(window);
    shown.SetCovered(true);
    EXPECT_EQ(TakeMessages(kOcclusionMessage), 1);
    EXPECT_EQ(swapChain->Present(1, 0), DXGI_STATUS_OCCLUDED);
    EXPECT_EQ(swapChain->Present(0, DXGI_PRESENT_TEST), DXGI_STATUS_OCCLUDED);
    EXPECT_EQ(shown.PresentCount(), 0u);

    shown.SetCovered(false);
    EXPECT_EQ(TakeMessages(kOcclusionMessage), 1);
    EXPECT_EQ(swapChain->Present(1, 0), S_OK);
    EXPECT_EQ(shown.PresentCount(), 1u);

    factory_->UnregisterOcclusionStatus(cookie);
    shown.SetCovered(true);
    EXPECT_EQ(TakeMessages(kOcclusionMessage), 0);

    // A swap chain on a window that is not visible gives no first notice.
    DWORD second = 0;
    ASSERT_EQ(factory_->RegisterOcclusionStatusWindow(window, kOcclusionMessage, &second), S_OK);
    EXPECT_NE(second, cookie);
    ASSERT_EQ(Create(window, FlipDesc(), swapChain), S_OK);
    EXPECT_EQ(TakeMessages(kOcclusionMessage), 0);
    EXPECT_EQ(factory_->RegisterOcclusionStatusWindow(reinterpret_cast<HWND>(uintptr_t{0xDEAD0}), kOcclusionMessage,
                                                      &second),
              E_INVALIDARG);
    EXPECT_EQ(second, 0u);
}

TEST_F(SwapChainTest, ResizeKeepsCountAndFormatAndNeedsTheBufferReleased) {
    HWND window = CreateShownWindow(64, 48);
    ComPtr<IDXGISwapChain1> swapChain;
    ASSERT_EQ(Create(window, FlipDesc(), swapChain), S_OK);

    ASSERT_EQ(swapChain->ResizeBuffers(0, 80, 60, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    DXGI_SWAP_CHAIN_DESC desc{};
    ASSERT_EQ(swapChain->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.BufferDesc.Width, 80u);
    EXPECT_EQ(desc.BufferDesc.Height, 60u);
    EXPECT_EQ(desc.BufferCount, 2u);
    EXPECT_EQ(desc.BufferDesc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(desc.OutputWindow, window);

    // A reference or a view the application holds does.
    ComPtr<ID3D11Texture2D> held;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(held.GetAddressOf())), S_OK);
    D3D11_TEXTURE2D_DESC bufferDesc{};
    held->GetDesc(&bufferDesc);
    EXPECT_EQ(bufferDesc.Width, 80u);
    EXPECT_NE(bufferDesc.BindFlags & D3D11_BIND_RENDER_TARGET, 0u);
    EXPECT_EQ(swapChain->ResizeBuffers(2, 100, 100, DXGI_FORMAT_B8G8R8A8_UNORM, 0), DXGI_ERROR_INVALID_CALL);
    ComPtr<ID3D11RenderTargetView> view;
    ASSERT_EQ(device_->CreateRenderTargetView(held.Get(), nullptr, view.GetAddressOf()), S_OK);
    held.Reset();
    EXPECT_EQ(swapChain->ResizeBuffers(2, 100, 100, DXGI_FORMAT_B8G8R8A8_UNORM, 0), DXGI_ERROR_INVALID_CALL);
    view.Reset();

    // Zero sizes follow the window; bad counts and formats are refused.
    HostWindow(window).Resize(120, 90);
    PumpMessages();
    ASSERT_EQ(swapChain->ResizeBuffers(3, 0, 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0), S_OK);
    DXGI_SWAP_CHAIN_DESC1 resized{};
    ASSERT_EQ(swapChain->GetDesc1(&resized), S_OK);
    EXPECT_EQ(resized.Width, 120u);
    EXPECT_EQ(resized.Height, 90u);
    EXPECT_EQ(resized.BufferCount, 3u);
    EXPECT_EQ(resized.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(swapChain->ResizeBuffers(1, 0, 0, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(swapChain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_R32G32_FLOAT, 0), DXGI_ERROR_INVALID_CALL);

    // An RGBA back buffer reaches the window in the window's byte order.
    const float blue[4] = {0, 0, 1, 1};
    Fill(swapChain.Get(), blue);
    ASSERT_EQ(swapChain->Present(0, 0), S_OK);
    EXPECT_EQ(HostWindow(window).PresentedPixel(5, 5), 0xFF0000FFu);
}

// Every reference to a back buffer holds the resize back, direct or through
// a view, and a view only the context still binds counts as one.
TEST_F(SwapChainTest, ResizeWaitsForEveryReferenceToTheBackBuffer) {
    HWND window = CreateShownWindow(64, 48);
    using Hold = std::function<void(IDXGISwapChain1* swapChain, std::vector<ComPtr<IUnknown>>& held)>;
    const auto targetView = [this](IDXGISwapChain1* swapChain) {
        ComPtr<ID3D11Texture2D> buffer;
        EXPECT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(buffer.GetAddressOf())), S_OK);
        ComPtr<ID3D11RenderTargetView> view;
        EXPECT_EQ(device_->CreateRenderTargetView(buffer.Get(), nullptr, view.GetAddressOf()), S_OK);
        return view;
    };
    const struct {
        std::string name;
        Hold hold;
        HRESULT expected;
    } cases[] = {
        {"nothing beside the swap chain", [](IDXGISwapChain1*, auto&) {}, S_OK},
        {"the buffer itself",
         [](IDXGISwapChain1* swapChain, auto& held) {
             ComPtr<ID3D11Texture2D> buffer;
             ASSERT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(buffer.GetAddressOf())), S_OK);
             held.push_back(buffer);
         },
         DXGI_ERROR_INVALID_CALL},
        {"a view of it", [&](IDXGISwapChain1* swapChain, auto& held) { held.push_back(targetView(swapChain)); },
         DXGI_ERROR_INVALID_CALL},
        {"a view let go but still bound as the target",
         [&](IDXGISwapChain1* swapChain, auto&) {
             context_->OMSetRenderTargets(1, targetView(swapChain).GetAddressOf(), nullptr);
         },
         DXGI_ERROR_INVALID_CALL},
        {"a view bound, then unbound",
         [&](IDXGISwapChain1* swapChain, auto&) {
             context_->OMSetRenderTargets(1, targetView(swapChain).GetAddressOf(), nullptr);
             context_->OMSetRenderTargets(0, nullptr, nullptr);
         },
         S_OK},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ComPtr<IDXGISwapChain1> swapChain;
        ASSERT_EQ(Create(window, FlipDesc(), swapChain), S_OK);
        std::vector<ComPtr<IUnknown>> held;
        row.hold(swapChain.Get(), held);
        EXPECT_EQ(swapChain->ResizeBuffers(0, 80, 60, DXGI_FORMAT_UNKNOWN, 0), row.expected);
        held.clear();
        context_->OMSetRenderTargets(0, nullptr, nullptr);
        EXPECT_EQ(swapChain->ResizeBuffers(0, 96, 72, DXGI_FORMAT_UNKNOWN, 0), S_OK) << "once all is let go";
    }
}

// The presentation's resize, step by step as it makes them: its render
// target view stays bound from the last frame, so releasing the view alone
// leaves the context's reference, and only the unbind lets the resize go on.
TEST_F(SwapChainTest, ThePresentationsResizeNeedsItsUnbind) {
    HWND window = CreateShownWindow(64, 48);
    for (const bool unbind : {false, true}) {
        SCOPED_TRACE(unbind ? "with the unbind" : "without the unbind");
        ComPtr<IDXGISwapChain1> swapChain;
        ASSERT_EQ(Create(window, FlipDesc(), swapChain), S_OK);
        // Making the render target: the view is kept, the buffer let go, the view bound.
        ComPtr<ID3D11RenderTargetView> renderTarget;
        {
            ComPtr<ID3D11Texture2D> backBuffer;
            ASSERT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(backBuffer.GetAddressOf())), S_OK);
            ASSERT_EQ(device_->CreateRenderTargetView(backBuffer.Get(), nullptr, renderTarget.GetAddressOf()), S_OK);
            context_->OMSetRenderTargets(1, renderTarget.GetAddressOf(), nullptr);
        }
        // Resizing: the view goes, then (or not) its binding, then the buffers.
        renderTarget.Reset();
        if (unbind) context_->OMSetRenderTargets(0, nullptr, nullptr);
        HostWindow(window).Resize(80, 60);
        PumpMessages();
        DXGI_SWAP_CHAIN_DESC desc{};
        ASSERT_EQ(swapChain->GetDesc(&desc), S_OK);
        EXPECT_EQ(swapChain->ResizeBuffers(desc.BufferCount, 80, 60, desc.BufferDesc.Format, desc.Flags),
                  unbind ? S_OK : DXGI_ERROR_INVALID_CALL);
        context_->OMSetRenderTargets(0, nullptr, nullptr);
        HostWindow(window).Resize(64, 48);
        PumpMessages();
    }
}

TEST_F(SwapChainTest, BackBufferIsDrawnIntoTheWindowsOwnBuffers) {
    HWND window = CreateShownWindow(32, 24);
    platform::sim::SimulatedWindow& shown = HostWindow(window);
    shown.SetOffersStorage(true);
    const struct {
        DXGI_SWAP_EFFECT effect;
        UINT count;
        bool drawnIntoTheWindow;  // a bitblt model keeps its back buffer's contents, so it keeps its own
    } cases[] = {{DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL, 2, true}, {DXGI_SWAP_EFFECT_DISCARD, 1, false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "swap effect " << test.effect);
        DXGI_SWAP_CHAIN_DESC1 desc = FlipDesc();
        desc.SwapEffect = test.effect;
        desc.BufferCount = test.count;
        ComPtr<IDXGISwapChain1> swapChain;
        ASSERT_EQ(Create(window, desc, swapChain), S_OK);
        // One buffer object and one view for every frame, as an application keeps them.
        ComPtr<ID3D11Texture2D> buffer;
        ASSERT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(buffer.GetAddressOf())), S_OK);
        ComPtr<ID3D11RenderTargetView> view;
        ASSERT_EQ(device_->CreateRenderTargetView(buffer.Get(), nullptr, view.GetAddressOf()), S_OK);
        const uint64_t storedBefore = shown.StoredPresents();
        const float colours[][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}};
        const uint32_t expected[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu};
        for (size_t i = 0; i < std::size(colours); ++i) {
            context_->ClearRenderTargetView(view.Get(), colours[i]);
            ASSERT_EQ(swapChain->Present(0, 0), S_OK);
            EXPECT_EQ(shown.PresentedPixel(31, 23), expected[i]) << "frame " << i;
            ComPtr<ID3D11Texture2D> again;
            ASSERT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(again.GetAddressOf())), S_OK);
            EXPECT_EQ(again.Get(), buffer.Get());
        }
        EXPECT_EQ(shown.StoredPresents() - storedBefore, test.drawnIntoTheWindow ? std::size(colours) : 0u);

        // The held view still holds the resize back; released, the new buffers are the window's again.
        EXPECT_EQ(swapChain->ResizeBuffers(0, 40, 30, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
        view.Reset();
        buffer.Reset();
        shown.Resize(40, 30);
        PumpMessages();
        ASSERT_EQ(swapChain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, 0), S_OK);
        const float white[4] = {1, 1, 1, 1};
        Fill(swapChain.Get(), white);
        ASSERT_EQ(swapChain->Present(0, 0), S_OK);
        EXPECT_EQ(shown.LastPresented().width, 40u);
        EXPECT_EQ(shown.PresentedPixel(39, 29), 0xFFFFFFFFu);
        EXPECT_EQ(shown.StoredPresents() - storedBefore, test.drawnIntoTheWindow ? std::size(colours) + 1 : 0u);
        EXPECT_EQ(shown.StoredHintMisses(), 0u);
        shown.Resize(32, 24);
        PumpMessages();
    }
}

TEST_F(SwapChainTest, OutputsComeFromTheHost) {
    host_->Outputs().Set({platform::HostOutputDesc{L"\\\\.\\DISPLAY1", RECT{-1920, 0, 0, 1080}},
                       platform::HostOutputDesc{L"\\\\.\\DISPLAY2", RECT{0, 0, 2560, 1440},
                                                DXGI_MODE_ROTATION_ROTATE90}});
    ComPtr<IDXGIAdapter> adapter;
    ASSERT_EQ(factory_->EnumAdapters(0, adapter.GetAddressOf()), S_OK);
    for (UINT index : {0u, 1u}) {
        ComPtr<IDXGIOutput> output;
        ASSERT_EQ(adapter->EnumOutputs(index, output.GetAddressOf()), S_OK);
        DXGI_OUTPUT_DESC desc{};
        ASSERT_EQ(output->GetDesc(&desc), S_OK);
        EXPECT_EQ(std::wstring(desc.DeviceName), index == 0 ? L"\\\\.\\DISPLAY1" : L"\\\\.\\DISPLAY2");
        EXPECT_EQ(desc.DesktopCoordinates.left, index == 0 ? -1920 : 0);
        EXPECT_EQ(desc.Rotation, index == 0 ? DXGI_MODE_ROTATION_IDENTITY : DXGI_MODE_ROTATION_ROTATE90);
        EXPECT_TRUE(desc.AttachedToDesktop);
        EXPECT_NE(desc.Monitor, nullptr);
        ComPtr<IDXGIOutput1> output1;
        EXPECT_EQ(output.As(&output1), S_OK);
    }
    ComPtr<IDXGIOutput> past;
    EXPECT_EQ(adapter->EnumOutputs(2, past.GetAddressOf()), DXGI_ERROR_NOT_FOUND);
    EXPECT_EQ(adapter->EnumOutputs(0, nullptr), E_INVALIDARG);
    ComPtr<IDXGIAdapter> second;
    EXPECT_EQ(factory_->EnumAdapters(1, second.GetAddressOf()), DXGI_ERROR_NOT_FOUND);
}

}  // namespace
}  // namespace graphics_test
