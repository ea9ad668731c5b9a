// Window rendering: the shared surface stretched over the client area, the
// keyed-mutex hand-over with the capture side, and occlusion.
#include "PresentationFixture.h"
#include "d3d11/DeviceControl.h"

namespace presentation_test {
namespace {

class WindowRenderingTest : public PresentationTest {};

TEST_F(WindowRenderingTest, SurfaceOfTheWindowsSizeIsShownExactly) {
    StartSingle(96, 64, 96, 64);
    const Image Picture = PatternImage(96, 64);
    EXPECT_EQ(ComposeAndRender(Picture), OUTCOME_SUCCESS);
    EXPECT_EQ(PresentCount(), 1u);
    const Image Shown = Presented();
    ASSERT_EQ(Shown.Width, 96u);
    ASSERT_EQ(Shown.Height, 64u);
    EXPECT_EQ(MaxChannelDifference(Shown, Picture), 0);
    EXPECT_TRUE(Capture.CanTakeKey0()) << "handed back with key 0";
    EXPECT_FALSE(Occluded);
}

TEST_F(WindowRenderingTest, SurfaceIsStretchedToTheClientArea) {
    struct Case {
        UINT ClientWidth;
        UINT ClientHeight;
    };
    // 0.3125 in both directions; 0.3125 across and 800 / 1440 down.
    const Case Cases[] = {{800, 450}, {800, 800}};
    const Image Picture = PatternImage(2560, 1440);
    for (const Case& Test : Cases) {
        SCOPED_TRACE(testing::Message() << Test.ClientWidth << " x " << Test.ClientHeight);
        StartSingle(2560, 1440, Test.ClientWidth, Test.ClientHeight);
        EXPECT_EQ(ComposeAndRender(Picture), OUTCOME_SUCCESS);
        const Image Shown = Presented();
        ASSERT_EQ(Shown.Width, Test.ClientWidth);
        ASSERT_EQ(Shown.Height, Test.ClientHeight);
        EXPECT_LE(MaxChannelDifference(Shown, ScaleBilinear(Picture, Test.ClientWidth, Test.ClientHeight)), 2);
        Manager->ReleaseResources();
        DestroyWindow(Window);
        Window = nullptr;
    }
}

TEST_F(WindowRenderingTest, NoHandOverDrawsAndPresentsNothing) {
    StartSingle(64, 48, 64, 48);
    for (bool Before : {false, true}) {
        Occluded = Before;
        EXPECT_EQ(Render(), OUTCOME_SUCCESS);
        EXPECT_EQ(Occluded, Before);
    }
    EXPECT_EQ(PresentCount(), 0u);
    EXPECT_TRUE(Capture.CanTakeKey0()) << "the capture side still goes first";
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(WindowRenderingTest, AbandonedMutexCountsAsAcquired) {
    StartSingle(64, 48, 64, 48);
    Capture.AbandonWhileHolding();
    EXPECT_EQ(Render(), OUTCOME_SUCCESS);
    EXPECT_EQ(PresentCount(), 1u);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(WindowRenderingTest, OccludedPresentSetsTheFlagOnly) {
    StartSingle(64, 48, 64, 48);
    HostWindow().SetCovered(true);
    PumpMessages();
    EXPECT_EQ(ComposeAndRender(PatternImage(64, 48)), OUTCOME_SUCCESS);
    EXPECT_TRUE(Occluded);
    EXPECT_EQ(PresentCount(), 0u);

    // A visible present leaves the caller's flag as it was.
    HostWindow().SetCovered(false);
    PumpMessages();
    EXPECT_EQ(ComposeAndRender(PatternImage(64, 48)), OUTCOME_SUCCESS);
    EXPECT_TRUE(Occluded);
    Occluded = false;
    EXPECT_EQ(ComposeAndRender(PatternImage(64, 48)), OUTCOME_SUCCESS);
    EXPECT_FALSE(Occluded);
    EXPECT_EQ(PresentCount(), 2u);
}

TEST_F(WindowRenderingTest, FailedReleaseReplacesTheDrawingsOutcome) {
    StartSingle(64, 48, 64, 48);
    Capture.Compose(PatternImage(64, 48));
    // The frame's view fails with an expected code, then the release fails.
    Host->Faults().FailCall("ID3D11Device::CreateShaderResourceView", 1, DXGI_ERROR_ACCESS_LOST);
    Host->Faults().FailCall("IDXGIKeyedMutex::ReleaseSync", 1, E_INVALIDARG);
    EXPECT_EQ(Render(), OUTCOME_UNEXPECTED_ERROR);
    EXPECT_EQ(TakeBoxes(), std::vector<std::wstring>{L"Failed to Release Keyed mutex in OUTPUTMANAGER with 80070057"});
    EXPECT_EQ(PresentCount(), 0u);
}

TEST_F(WindowRenderingTest, FailedResizeIsTakenOnce) {
    StartSingle(64, 48, 64, 48);
    ResizeWindow(80, 60);
    Manager->NotifyWindowResized();
    Host->Faults().FailCall("IDXGISwapChain::ResizeBuffers", 1, DXGI_ERROR_ACCESS_LOST);
    EXPECT_EQ(ComposeAndRender(PatternImage(64, 48)), OUTCOME_EXPECTED_ERROR);
    EXPECT_EQ(PresentCount(), 0u);
    EXPECT_TRUE(Capture.CanTakeKey0());
    EXPECT_TRUE(TakeBoxes().empty());
    // The flag went with the failed attempt.
    EXPECT_EQ(Host->Faults().CallCount("IDXGISwapChain::ResizeBuffers"), 1u);
}

TEST_F(WindowRenderingTest, RemovedDeviceMakesRenderingExpected) {
    StartSingle(64, 48, 64, 48);
    Capture.Compose(PatternImage(64, 48));
    platform::d3d11::RemoveAllDevices(DXGI_ERROR_DEVICE_HUNG);
    EXPECT_EQ(Render(), OUTCOME_EXPECTED_ERROR);
    EXPECT_EQ(PresentCount(), 0u);
    EXPECT_TRUE(TakeBoxes().empty());
}

}  // namespace
}  // namespace presentation_test
