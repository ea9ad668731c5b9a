// Every failing call of set-up, window rendering and pointer rendering, made
// to fail once with a code outside every list and once with one inside
// SYSTEM_TRANSITION_ERRORS: the outcome, the box (or none), and for
// rendering the keyed mutex handed back and nothing presented.
#include <cstdio>
#include <string>

#include "PresentationFixture.h"

namespace presentation_test {
namespace {

enum class Phase {
    Setup,        // InitializeOutput
    Frame,        // RenderToWindow without pointer
    Resize,       // RenderToWindow after a resize notice
    PointerShape  // RenderToWindow with a monochrome pointer
};

enum class MutexAfter { HandedBack, NotTaken, Unknown };

struct FailureRow {
    const char* Call;
    uint32_t Nth;    // which check of the call, counted from the start of the phase
    uint32_t Count;  // consecutive failing checks
    Phase When;
    const wchar_t* Message;
    bool Listed;  // passes SYSTEM_TRANSITION_ERRORS
    MutexAfter Mutex = MutexAfter::HandedBack;
};

const FailureRow ROWS[] = {
    // Output set-up.
    {"D3D11CreateDevice", 1, 3, Phase::Setup, L"Device creation in OUTPUTMANAGER failed", true},
    {"QueryInterface(IDXGIDevice)", 1, 1, Phase::Setup, L"Failed to QI for DXGI Device", false},
    {"QueryInterface(IDXGIDevice)", 2, 1, Phase::Setup, L"Failed to QI for DXGI Device", false},
    {"IDXGIDevice::GetParent", 1, 1, Phase::Setup, L"Failed to get parent DXGI Adapter", true},
    {"IDXGIDevice::GetParent", 2, 1, Phase::Setup, L"Failed to get parent DXGI Adapter", true},
    {"IDXGIAdapter::GetParent", 1, 1, Phase::Setup, L"Failed to get parent DXGI Factory", true},
    {"IDXGIFactory2::RegisterOcclusionStatusWindow", 1, 1, Phase::Setup, L"Failed to register for occlusion message",
     true},
    {"IDXGIFactory2::CreateSwapChainForHwnd", 1, 1, Phase::Setup, L"Failed to create window swapchain", true},
    {"IDXGIFactory::MakeWindowAssociation", 1, 1, Phase::Setup, L"Failed to make window association", true},
    {"ID3D11Device::CreateTexture2D", 1, 1, Phase::Setup, L"Failed to create shared texture", true},
    {"QueryInterface(IDXGIKeyedMutex)", 1, 1, Phase::Setup, L"Failed to query for keyed mutex in OUTPUTMANAGER", false},
    {"IDXGISwapChain::GetBuffer", 1, 1, Phase::Setup,
     L"Failed to get backbuffer for making render target view in OUTPUTMANAGER", true},
    {"ID3D11Device::CreateRenderTargetView", 1, 1, Phase::Setup, L"Failed to create render target view in OUTPUTMANAGER",
     true},
    {"ID3D11Device::CreateSamplerState", 1, 1, Phase::Setup, L"Failed to create sampler state in OUTPUTMANAGER", true},
    {"ID3D11Device::CreateBlendState", 1, 1, Phase::Setup, L"Failed to create blend state in OUTPUTMANAGER", true},
    {"ID3D11Device::CreateVertexShader", 1, 1, Phase::Setup, L"Failed to create vertex shader in OUTPUTMANAGER", true},
    {"ID3D11Device::CreateInputLayout", 1, 1, Phase::Setup, L"Failed to create input layout in OUTPUTMANAGER", true},
    {"ID3D11Device::CreatePixelShader", 1, 1, Phase::Setup, L"Failed to create pixel shader in OUTPUTMANAGER", true},
    // Window rendering.
    {"IDXGIKeyedMutex::AcquireSync", 1, 1, Phase::Frame, L"Failed to acquire Keyed mutex in OUTPUTMANAGER", true,
     MutexAfter::NotTaken},
    {"IDXGISwapChain::ResizeBuffers", 1, 1, Phase::Resize, L"Failed to resize swapchain buffers in OUTPUTMANAGER",
     true},
    {"IDXGISwapChain::GetBuffer", 1, 1, Phase::Resize,
     L"Failed to get backbuffer for making render target view in OUTPUTMANAGER", true},
    {"ID3D11Device::CreateShaderResourceView", 1, 1, Phase::Frame,
     L"Failed to create shader resource when drawing a frame", true},
    {"ID3D11Device::CreateBuffer", 1, 1, Phase::Frame, L"Failed to create vertex buffer when drawing a frame", true},
    {"IDXGIKeyedMutex::ReleaseSync", 1, 1, Phase::Frame, L"Failed to Release Keyed mutex in OUTPUTMANAGER", true,
     MutexAfter::Unknown},
    {"IDXGISwapChain::Present", 1, 1, Phase::Frame, L"Failed to present", true},
    // Pointer rendering: the first texture is the staging copy, the second
    // the pointer's own; the first view and buffer are the frame's.
    {"ID3D11Device::CreateTexture2D", 1, 1, Phase::PointerShape, L"Failed creating staging texture for pointer", true},
    {"QueryInterface(IDXGISurface)", 1, 1, Phase::PointerShape,
     L"Failed to QI staging texture into IDXGISurface for pointer", true},
    {"IDXGISurface::Map", 1, 1, Phase::PointerShape, L"Failed to map surface for pointer", true},
    {"IDXGISurface::Unmap", 1, 1, Phase::PointerShape, L"Failed to unmap surface for pointer", true},
    {"ID3D11Device::CreateTexture2D", 2, 1, Phase::PointerShape, L"Failed to create mouse pointer texture", true},
    {"ID3D11Device::CreateShaderResourceView", 2, 1, Phase::PointerShape,
     L"Failed to create shader resource from mouse pointer texture", true},
    {"ID3D11Device::CreateBuffer", 2, 1, Phase::PointerShape,
     L"Failed to create mouse pointer vertex buffer in OutputManager", true},
};

std::wstring WithCode(const wchar_t* Message, HRESULT Code) {
    wchar_t Hex[16];
    std::swprintf(Hex, 16, L"%X", static_cast<unsigned>(Code));
    return std::wstring(Message) + L" with " + Hex;
}

class FailureTableTest : public PresentationTest {
protected:
    void Check(const FailureRow& Row, HRESULT Code) {
        SetOutputs({{0, 0, 64, 48}});
        CreateShownWindow(64, 48);
        PointerShape Shape = MonochromeShape(8, 8, std::vector<bool>(64, true), std::vector<bool>(64, false));

        const bool Expected = Row.Listed && Code == DXGI_ERROR_ACCESS_LOST;
        const TOUTCOME Outcome = Expected ? OUTCOME_EXPECTED_ERROR : OUTCOME_UNEXPECTED_ERROR;
        const std::vector<std::wstring> Boxes =
            Expected ? std::vector<std::wstring>{} : std::vector<std::wstring>{WithCode(Row.Message, Code)};

        if (Row.When == Phase::Setup) {
            Host->Faults().FailCall(Row.Call, Row.Nth, Code, Row.Count);
            EXPECT_EQ(Initialize(-1), Outcome);
            EXPECT_EQ(TakeBoxes(), Boxes);
            return;
        }

        ASSERT_EQ(Initialize(-1), OUTCOME_SUCCESS);
        ASSERT_TRUE(Capture.Open(Manager->GetSharedSurfaceHandle()));
        Capture.Compose(PatternImage(64, 48));
        if (Row.When == Phase::Resize) {
            ResizeWindow(80, 60);
            Manager->NotifyWindowResized();
        }
        Host->Faults().FailCall(Row.Call, Row.Nth, Code, Row.Count);
        EXPECT_EQ(Render(Row.When == Phase::PointerShape ? &Shape.At(4, 4) : nullptr), Outcome);
        EXPECT_EQ(TakeBoxes(), Boxes);
        EXPECT_EQ(PresentCount(), 0u);
        if (Row.Mutex != MutexAfter::Unknown) {
            EXPECT_EQ(Capture.CanTakeKey0(), Row.Mutex == MutexAfter::HandedBack);
        }
    }
};

TEST_F(FailureTableTest, EveryFailingCall) {
    for (const FailureRow& Row : ROWS) {
        for (HRESULT Code : {E_INVALIDARG, DXGI_ERROR_ACCESS_LOST}) {
            SCOPED_TRACE(testing::Message() << Row.Call << " #" << Row.Nth << " with " << std::hex << Code);
            Restart();
            Check(Row, Code);
        }
    }
}

}  // namespace
}  // namespace presentation_test
