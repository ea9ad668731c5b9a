// Output set-up: the shared surface over one output or the union of all,
// the device fallback, release and the swap chain following the window.
#include <string>

#include "PresentationFixture.h"

namespace presentation_test {
namespace {

const std::vector<RECT> THREE_OUTPUTS = {{-1920, 0, 0, 1080}, {0, 0, 2560, 1440}, {2560, 200, 3840, 1224}};

bool SameRect(const RECT& A, const RECT& B) {
    return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}

class OutputSetupTest : public PresentationTest {};

TEST_F(OutputSetupTest, SharedSurfaceCoversTheRequestedOutputs) {
    struct Case {
        const char* Name;
        INT SingleOutput;
        RECT Bounds;
        INT Count;
    };
    const Case Cases[] = {
        {"all outputs", -1, {-1920, 0, 3840, 1440}, 3},
        {"output 2", 2, {2560, 200, 3840, 1224}, 1},
        {"output 0", 0, {-1920, 0, 0, 1080}, 1},
    };
    SetOutputs(THREE_OUTPUTS);
    CreateShownWindow(320, 180);
    for (const Case& Test : Cases) {
        SCOPED_TRACE(Test.Name);
        OutputCount = -7;
        ASSERT_EQ(Initialize(Test.SingleOutput), OUTCOME_SUCCESS);
        EXPECT_EQ(OutputCount, Test.Count);
        EXPECT_TRUE(SameRect(DesktopBounds, Test.Bounds));

        ASSERT_TRUE(Capture.Open(Manager->GetSharedSurfaceHandle()));
        const D3D11_TEXTURE2D_DESC Desc = Capture.SurfaceDesc();
        EXPECT_EQ(Desc.Width, UINT(Test.Bounds.right - Test.Bounds.left));
        EXPECT_EQ(Desc.Height, UINT(Test.Bounds.bottom - Test.Bounds.top));
        EXPECT_EQ(Desc.MipLevels, 1u);
        EXPECT_EQ(Desc.ArraySize, 1u);
        EXPECT_EQ(Desc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
        EXPECT_EQ(Desc.Usage, D3D11_USAGE_DEFAULT);
        EXPECT_EQ(Desc.BindFlags, UINT(D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE));
        EXPECT_EQ(Desc.CPUAccessFlags, 0u);
        EXPECT_EQ(Desc.MiscFlags, UINT(D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX));
        // A new surface belongs to the capture side first.
        EXPECT_TRUE(Capture.CanTakeKey0());
        Manager->ReleaseResources();
    }
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(OutputSetupTest, MissingSingleOutputIsUnexpected) {
    SetOutputs(THREE_OUTPUTS);
    CreateShownWindow(320, 180);
    EXPECT_EQ(Initialize(5), OUTCOME_UNEXPECTED_ERROR);
    EXPECT_EQ(OutputCount, -7) << "the count is not written";
    EXPECT_EQ(TakeBoxes(), std::vector<std::wstring>{L"Output specified to be duplicated does not exist with 887A0002"});
}

TEST_F(OutputSetupTest, NoOutputIsExpectedWithoutABox) {
    SetOutputs({});
    CreateShownWindow(320, 180);
    EXPECT_EQ(Initialize(-1), OUTCOME_EXPECTED_ERROR);
    EXPECT_EQ(OutputCount, 0);
    EXPECT_EQ(Manager->GetSharedSurfaceHandle(), nullptr);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(OutputSetupTest, DeviceCreationFallsBackToLaterDriverTypes) {
    SetOutputs({{0, 0, 64, 48}});
    CreateShownWindow(64, 48);
    // Hardware fails, WARP succeeds.
    Host->Faults().FailCall("D3D11CreateDevice", 1, E_FAIL);
    EXPECT_EQ(Initialize(-1), OUTCOME_SUCCESS);
    EXPECT_EQ(Host->Faults().CallCount("D3D11CreateDevice"), 2u);
    ASSERT_TRUE(Capture.Open(Manager->GetSharedSurfaceHandle()));
    EXPECT_EQ(ComposeAndRender(PatternImage(64, 48)), OUTCOME_SUCCESS);
    EXPECT_EQ(MaxChannelDifference(Presented(), PatternImage(64, 48)), 0);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(OutputSetupTest, SharedTextureMessagesDependOnTheOutputCount) {
    const std::wstring Desktop =
        L"Failed to create DirectX shared texture - we are attempting to create a texture the size of the complete "
        L"desktop and this may be larger than the maximum texture size of your GPU.  Please try again using the "
        L"-output command line parameter to duplicate only 1 monitor or configure your computer to a single monitor "
        L"configuration with 80070057";
    struct Case {
        INT SingleOutput;
        std::wstring Box;
    };
    const Case Cases[] = {{1, L"Failed to create shared texture with 80070057"}, {-1, Desktop}};
    SetOutputs(THREE_OUTPUTS);
    CreateShownWindow(320, 180);
    for (const Case& Test : Cases) {
        SCOPED_TRACE(Test.SingleOutput);
        Host->Faults().FailCall("ID3D11Device::CreateTexture2D", 1, E_INVALIDARG);
        EXPECT_EQ(Initialize(Test.SingleOutput), OUTCOME_UNEXPECTED_ERROR);
        EXPECT_EQ(TakeBoxes(), std::vector<std::wstring>{Test.Box});
        Manager->ReleaseResources();
    }
}

TEST_F(OutputSetupTest, ReleaseLeavesTheManagerReadyAgain) {
    // Nothing to release on a fresh object.
    Manager->ReleaseResources();
    Manager->ReleaseResources();

    StartSingle(64, 48, 64, 48);
    Manager->ReleaseResources();
    Manager->ReleaseResources();
    EXPECT_EQ(Manager->GetSharedSurfaceHandle(), nullptr);

    // The occlusion registration went with the release.
    PumpMessages();
    HostWindow().SetCovered(true);
    PumpMessages();
    HostWindow().SetCovered(false);
    MSG Message{};
    EXPECT_FALSE(PeekMessageW(&Message, nullptr, WM_OCCLUSION_STATUS, WM_OCCLUSION_STATUS, PM_REMOVE));

    ASSERT_EQ(Initialize(-1), OUTCOME_SUCCESS);
    ASSERT_TRUE(Capture.Open(Manager->GetSharedSurfaceHandle()));
    EXPECT_EQ(ComposeAndRender(PatternImage(64, 48)), OUTCOME_SUCCESS);
    EXPECT_EQ(MaxChannelDifference(Presented(), PatternImage(64, 48)), 0);
}

TEST_F(OutputSetupTest, OcclusionChangesReachTheWindow) {
    StartSingle(64, 48, 64, 48);
    PumpMessages();
    HostWindow().SetCovered(true);
    MSG Message{};
    bool Notified = false;
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) Notified |= Message.message == WM_OCCLUSION_STATUS;
    EXPECT_TRUE(Notified);
}

TEST_F(OutputSetupTest, NextFrameFollowsTheResizedWindow) {
    StartSingle(160, 120, 320, 240);
    ResizeWindow(800, 600);
    Manager->NotifyWindowResized();
    EXPECT_EQ(ComposeAndRender(PatternImage(160, 120)), OUTCOME_SUCCESS);
    const Image Shown = Presented();
    EXPECT_EQ(Shown.Width, 800u);
    EXPECT_EQ(Shown.Height, 600u);
    EXPECT_LE(MaxChannelDifference(Shown, ScaleBilinear(PatternImage(160, 120), 800, 600)), 2);

    // The notice is taken once: the next frame draws without resizing.
    ResizeWindow(400, 300);
    EXPECT_EQ(ComposeAndRender(PatternImage(160, 120)), OUTCOME_SUCCESS);
    EXPECT_EQ(Presented().Width, 800u);
    EXPECT_TRUE(TakeBoxes().empty());
}

}  // namespace
}  // namespace presentation_test
