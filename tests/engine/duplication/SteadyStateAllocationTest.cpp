// Memory on the capture side. Acquiring frames in steady state must not
// allocate: the desktop's damage lists, the host frame, the duplication's
// metadata and the pointer's shape buffer grow once and are reused. And the
// buffers the managers allocate without exceptions report a failed
// allocation as their sites say. This program counts every operator new and
// can make the non-throwing ones fail.
#include <gtest/gtest.h>


#include "AllocationCounter.h"
#include "CaptureFixture.h"
#include "Displaymanager.h"
#include "DuplicationManager.h"
#include "hosts/sim/SimulatedDesktopShapes.h"

using namespace duplication_tests;

namespace {

TEST(SteadyStateAllocation, AcquiringStreamedFramesAllocatesNothing) {
    CaptureFixture fixture({MakeOutput(L"A", RECT{0, 0, 320, 180}), MakeOutput(L"B", RECT{320, 0, 480, 180})});
    TDuplicationManager manager;
    ASSERT_EQ(manager.InitializeDuplication(fixture.Resources.Device.Get(), 0), OUTCOME_SUCCESS);
    fixture.desktop->SetStreaming(true);
    TFRAME_DATA frame{};
    TPOINTER_INFO pointer{};
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            bool timedOut = true;
            ASSERT_EQ(manager.AcquireFrame(frame, timedOut), OUTCOME_SUCCESS);
            ASSERT_FALSE(timedOut);
            ASSERT_EQ(manager.UpdatePointer(pointer, frame.FrameInfo, 0, 0), OUTCOME_SUCCESS);
            ASSERT_EQ(manager.ReleaseFrame(), OUTCOME_SUCCESS);
        }
    };
    run(60);
    const uint64_t before = test_support::Allocations();
    run(300);
    EXPECT_EQ(test_support::Allocations() - before, 0u);
    EXPECT_GT(frame.MoveCount + frame.DirtyCount, 0u) << "the frames carried changes";
    delete[] pointer.ShapeBuffer;
}

class AllocationFailure : public ::testing::Test {
protected:
    AllocationFailure() : fixture({MakeOutput(L"A", RECT{0, 0, 64, 48})}) {
        EXPECT_EQ(manager.InitializeDuplication(fixture.Resources.Device.Get(), 0), OUTCOME_SUCCESS);
    }

    bool Acquire() {
        bool timedOut = true;
        return manager.AcquireFrame(frame, timedOut) == OUTCOME_SUCCESS && !timedOut;
    }

    CaptureFixture fixture;
    TDuplicationManager manager;
    TFRAME_DATA frame{};
};

TEST_F(AllocationFailure, MetadataBuffer) {
    TOUTCOME outcome;
    {
        test_support::FailingNothrowAllocations failing;
        bool timedOut = true;
        outcome = manager.AcquireFrame(frame, timedOut);
    }
    EXPECT_EQ(outcome, OUTCOME_UNEXPECTED_ERROR);
    EXPECT_EQ(manager.GetMetadataBufferSize(), 0u);
    EXPECT_EQ(frame.FrameTexture, nullptr);
    EXPECT_EQ(frame.DirtyCount, 0u);
    EXPECT_EQ(fixture.BoxTexts(),
              std::vector<std::wstring>{L"Failed to allocate memory for metadata in DUPLICATIONMANAGER with 8007000E"});
}

TEST_F(AllocationFailure, PointerShapeBuffer) {
    fixture.desktop->MovePointer(POINT{20, 20});
    ASSERT_TRUE(Acquire());
    ASSERT_GT(frame.FrameInfo.PointerShapeBufferSize, 0u);
    TPOINTER_INFO pointer{};
    TOUTCOME outcome;
    {
        test_support::FailingNothrowAllocations failing;
        outcome = manager.UpdatePointer(pointer, frame.FrameInfo, 0, 0);
    }
    EXPECT_EQ(outcome, OUTCOME_UNEXPECTED_ERROR);
    EXPECT_EQ(pointer.ShapeBuffer, nullptr);
    EXPECT_EQ(pointer.ShapeBufferSize, 0u);
    EXPECT_TRUE(pointer.Visible) << "the position was taken before";
    EXPECT_EQ(fixture.BoxTexts(), std::vector<std::wstring>{
                                      L"Failed to allocate memory for pointer shape in DUPLICATIONMANAGER with 8007000E"});
}

TEST_F(AllocationFailure, DirtyVertexMemory) {
    ASSERT_TRUE(Acquire());
    ComPtr<ID3D11Texture2D> shared = fixture.MakeSharedSurface(64, 48);
    TDisplayManager display;
    display.InitializeResources(fixture.Resources);
    DXGI_OUTPUT_DESC output{};
    manager.GetOutputDescription(output);
    TOUTCOME outcome;
    {
        test_support::FailingNothrowAllocations failing;
        outcome = display.ProcessFrame(frame, shared.Get(), 0, 0, output);
    }
    EXPECT_EQ(outcome, OUTCOME_UNEXPECTED_ERROR);
    EXPECT_EQ(display.GetDirtyVertexBufferSize(), 0u);
    EXPECT_EQ(fixture.BoxTexts(),
              std::vector<std::wstring>{L"Failed to allocate memory for dirty vertex buffer. with 8007000E"});
    EXPECT_EQ(display.ProcessFrame(frame, shared.Get(), 0, 0, output), OUTCOME_SUCCESS) << "and later succeeds";
    EXPECT_EQ(display.GetDirtyVertexBufferSize(), 120u);
}

}  // namespace
