// TDuplicationManager on our device and the scripted desktop: initialisation
// and frame failures with their classification, the metadata and shape
// buffers, and which output's report the pointer record takes.
#include <gtest/gtest.h>

#include <string>

#include "CaptureFixture.h"
#include "DuplicationManager.h"
#include "d3d11/DeviceControl.h"
#include "hosts/sim/SimulatedDesktopShapes.h"

using namespace duplication_tests;

namespace {

const wchar_t* const kMaximumDuplicationsText =
    L"There is already the maximum number of applications using the Desktop Duplication API running, please close "
    L"one of those applications and then try again.";

// Two small outputs far apart: A left of and above the origin, B at (1920, 0).
std::vector<platform::HostOutputDesc> TwoOutputs() {
    return {MakeOutput(L"A", RECT{-1280, -200, -1216, -160}), MakeOutput(L"B", RECT{1920, 0, 2000, 60})};
}

class ManagerFixture : public CaptureFixture {
public:
    ManagerFixture() : CaptureFixture(TwoOutputs()) {}

    TOUTCOME Initialize(UINT index = 1) { return Manager.InitializeDuplication(Resources.Device.Get(), index); }

    // Acquires and releases until the output has nothing new.
    void Drain() {
        bool timedOut = false;
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(Manager.AcquireFrame(Frame, timedOut), OUTCOME_SUCCESS);
            if (timedOut) return;
            ASSERT_EQ(Manager.ReleaseFrame(), OUTCOME_SUCCESS);
        }
        FAIL() << "the output never went idle";
    }

    // One frame after `paints` disjoint 2 x 2 paints and `moves` one-pixel
    // shifts (each uncovering one strip): 24 bytes per move, 16 per dirty rectangle.
    TOUTCOME FrameWith(uint32_t moves, uint32_t paints) {
        for (uint32_t m = 0; m < moves; ++m) {
            const LONG top = LONG(m) * 4;
            desktop->Move(1, RECT{60, top, 78, top + 3}, POINT{61, top}, 100 + m);
        }
        for (uint32_t p = 0; p < paints; ++p) {
            const LONG x = LONG(p % 13) * 4;
            const LONG y = LONG(p / 13) * 3;
            desktop->Paint(1, RECT{x, y, x + 2, y + 2}, 1 + p);
        }
        bool timedOut = true;
        const TOUTCOME outcome = Manager.AcquireFrame(Frame, timedOut);
        EXPECT_FALSE(timedOut);
        return outcome;
    }

    TDuplicationManager Manager;
    TFRAME_DATA Frame{};
};

void ExpectBoxes(const ManagerFixture& fixture, const std::vector<std::wstring>& expected) {
    const std::vector<std::wstring> texts = fixture.BoxTexts();
    ASSERT_EQ(texts.size(), expected.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i], expected[i]);
        EXPECT_EQ(fixture.host->MessageBoxes().Shown()[i].caption, L"Error");
    }
}

void ExpectEmptyRecord(const TFRAME_DATA& frame) {
    EXPECT_EQ(frame.FrameTexture, nullptr);
    EXPECT_EQ(frame.Metadata, nullptr);
    EXPECT_EQ(frame.MoveCount, 0u);
    EXPECT_EQ(frame.DirtyCount, 0u);
    EXPECT_EQ(frame.FrameInfo.LastPresentTime.QuadPart, 0);
}

struct FailureRow {
    const char* call;  // planned to fail once; null for none
    HRESULT code;
    TOUTCOME outcome;
    const wchar_t* box;  // null: no message box
};

TEST(DuplicationManagerInit, EachFailingStepIsClassifiedAsItsSiteSays) {
    const FailureRow rows[] = {
        {"QueryInterface(IDXGIDevice)", E_NOINTERFACE, OUTCOME_UNEXPECTED_ERROR,
         L"Failed to QI for DXGI Device with 80004002"},
        {"IDXGIDevice::GetParent", E_FAIL, OUTCOME_UNEXPECTED_ERROR,
         L"Failed to get parent DXGI Adapter with 80004005"},
        {"IDXGIDevice::GetParent", DXGI_ERROR_ACCESS_LOST, OUTCOME_EXPECTED_ERROR, nullptr},
        {"IDXGIAdapter::EnumOutputs", E_FAIL, OUTCOME_UNEXPECTED_ERROR,
         L"Failed to get specified output in DUPLICATIONMANAGER with 80004005"},
        {"QueryInterface(IDXGIOutput1)", E_NOINTERFACE, OUTCOME_UNEXPECTED_ERROR,
         L"Failed to QI for DxgiOutput1 in DUPLICATIONMANAGER with 80004002"},
        {"IDXGIOutput1::DuplicateOutput", E_ACCESSDENIED, OUTCOME_EXPECTED_ERROR, nullptr},
        {"IDXGIOutput1::DuplicateOutput", DXGI_ERROR_UNSUPPORTED, OUTCOME_EXPECTED_ERROR, nullptr},
        {"IDXGIOutput1::DuplicateOutput", DXGI_ERROR_SESSION_DISCONNECTED, OUTCOME_EXPECTED_ERROR, nullptr},
        {"IDXGIOutput1::DuplicateOutput", DXGI_ERROR_DEVICE_REMOVED, OUTCOME_EXPECTED_ERROR, nullptr},
        {"IDXGIOutput1::DuplicateOutput", E_INVALIDARG, OUTCOME_UNEXPECTED_ERROR,
         L"Failed to get duplicate output in DUPLICATIONMANAGER with 80070057"},
        {nullptr, S_OK, OUTCOME_SUCCESS, nullptr},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(std::string(row.call ? row.call : "no failure") + " " + std::to_string(row.code));
        ManagerFixture fixture;
        if (row.call) fixture.host->Faults().FailCall(row.call, 1, row.code);
        EXPECT_EQ(fixture.Initialize(), row.outcome);
        ExpectBoxes(fixture, row.box ? std::vector<std::wstring>{row.box} : std::vector<std::wstring>{});
        if (row.call) {
            EXPECT_EQ(fixture.host->Faults().CallCount(row.call), 1u) << "the step was reached once";
        }
    }
}

TEST(DuplicationManagerInit, AnOutputTheAdapterDoesNotHaveIsExpected) {
    ManagerFixture fixture;
    EXPECT_EQ(fixture.Initialize(2), OUTCOME_EXPECTED_ERROR);
    ExpectBoxes(fixture, {});
}

TEST(DuplicationManagerInit, TooManyDuplicationsShowOneFixedBox) {
    ManagerFixture fixture;
    fixture.desktop->FailDuplications(DXGI_ERROR_NOT_CURRENTLY_AVAILABLE);
    EXPECT_EQ(fixture.Initialize(), OUTCOME_UNEXPECTED_ERROR);
    ExpectBoxes(fixture, {kMaximumDuplicationsText});
}

TEST(DuplicationManagerInit, TheOutputDescriptionComesFromTheOutput) {
    ManagerFixture fixture;
    ASSERT_EQ(fixture.Initialize(0), OUTCOME_SUCCESS);
    DXGI_OUTPUT_DESC desc;
    std::memset(&desc, 0xCC, sizeof desc);
    fixture.Manager.GetOutputDescription(desc);
    EXPECT_EQ(std::wstring(desc.DeviceName), L"A");
    EXPECT_EQ(desc.DesktopCoordinates.left, -1280);
    EXPECT_EQ(desc.DesktopCoordinates.bottom, -160);
    EXPECT_EQ(desc.Rotation, DXGI_MODE_ROTATION_IDENTITY);
}

TEST(DuplicationManagerFrames, EachFailingStepLeavesTheRecordEmpty) {
    const FailureRow rows[] = {
        {"IDXGIOutputDuplication::AcquireNextFrame", DXGI_ERROR_ACCESS_LOST, OUTCOME_EXPECTED_ERROR, nullptr},
        {"IDXGIOutputDuplication::AcquireNextFrame", E_FAIL, OUTCOME_UNEXPECTED_ERROR,
         L"Failed to acquire next frame in DUPLICATIONMANAGER with 80004005"},
        {"QueryInterface(ID3D11Texture2D)", E_NOINTERFACE, OUTCOME_UNEXPECTED_ERROR,
         L"Failed to QI for ID3D11Texture2D from acquired IDXGIResource in DUPLICATIONMANAGER with 80004002"},
        {"IDXGIOutputDuplication::GetFrameMoveRects", DXGI_ERROR_ACCESS_LOST, OUTCOME_EXPECTED_ERROR, nullptr},
        {"IDXGIOutputDuplication::GetFrameMoveRects", E_INVALIDARG, OUTCOME_UNEXPECTED_ERROR,
         L"Failed to get frame move rects in DUPLICATIONMANAGER with 80070057"},
        {"IDXGIOutputDuplication::GetFrameDirtyRects", DXGI_ERROR_DEVICE_REMOVED, OUTCOME_EXPECTED_ERROR, nullptr},
        {"IDXGIOutputDuplication::GetFrameDirtyRects", E_INVALIDARG, OUTCOME_UNEXPECTED_ERROR,
         L"Failed to get frame dirty rects in DUPLICATIONMANAGER with 80070057"},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(std::string(row.call) + " " + std::to_string(row.code));
        ManagerFixture fixture;
        ASSERT_EQ(fixture.Initialize(), OUTCOME_SUCCESS);
        fixture.Drain();
        fixture.desktop->Paint(1, RECT{0, 0, 8, 8}, 3);
        fixture.host->Faults().FailCall(row.call, 1, row.code);
        bool timedOut = true;
        EXPECT_EQ(fixture.Manager.AcquireFrame(fixture.Frame, timedOut), row.outcome);
        EXPECT_FALSE(timedOut);
        ExpectEmptyRecord(fixture.Frame);
        ExpectBoxes(fixture, row.box ? std::vector<std::wstring>{row.box} : std::vector<std::wstring>{});
    }
}

TEST(DuplicationManagerFrames, ReleaseFailuresAreClassified) {
    const FailureRow rows[] = {
        {"IDXGIOutputDuplication::ReleaseFrame", DXGI_ERROR_ACCESS_LOST, OUTCOME_EXPECTED_ERROR, nullptr},
        {"IDXGIOutputDuplication::ReleaseFrame", E_FAIL, OUTCOME_UNEXPECTED_ERROR,
         L"Failed to release frame in DUPLICATIONMANAGER with 80004005"},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.code);
        ManagerFixture fixture;
        ASSERT_EQ(fixture.Initialize(), OUTCOME_SUCCESS);
        bool timedOut = true;
        ASSERT_EQ(fixture.Manager.AcquireFrame(fixture.Frame, timedOut), OUTCOME_SUCCESS);
        fixture.host->Faults().FailCall(row.call, 1, row.code);
        EXPECT_EQ(fixture.Manager.ReleaseFrame(), row.outcome);
        ExpectBoxes(fixture, row.box ? std::vector<std::wstring>{row.box} : std::vector<std::wstring>{});
    }
}

TEST(DuplicationManagerFrames, SystemTransitionsAreExpectedWithoutABox) {
    {
        SCOPED_TRACE("mode change while waiting");
        ManagerFixture fixture;
        ASSERT_EQ(fixture.Initialize(), OUTCOME_SUCCESS);
        fixture.Drain();
        fixture.desktop->ResizeOutput(1, 32, 32);
        bool timedOut = true;
        EXPECT_EQ(fixture.Manager.AcquireFrame(fixture.Frame, timedOut), OUTCOME_EXPECTED_ERROR);
        ExpectBoxes(fixture, {});
    }
    {
        SCOPED_TRACE("mode change while a frame is held");
        ManagerFixture fixture;
        ASSERT_EQ(fixture.Initialize(), OUTCOME_SUCCESS);
        bool timedOut = true;
        ASSERT_EQ(fixture.Manager.AcquireFrame(fixture.Frame, timedOut), OUTCOME_SUCCESS);
        fixture.desktop->RotateOutput(1, DXGI_MODE_ROTATION_ROTATE90);
        EXPECT_EQ(fixture.Manager.ReleaseFrame(), OUTCOME_EXPECTED_ERROR);
        ExpectBoxes(fixture, {});
    }
    {
        SCOPED_TRACE("removed device");
        ManagerFixture fixture;
        ASSERT_EQ(fixture.Initialize(), OUTCOME_SUCCESS);
        fixture.Drain();
        fixture.desktop->Paint(1, RECT{0, 0, 4, 4}, 1);
        platform::d3d11::RemoveDevice(fixture.Resources.Device.Get(), DXGI_ERROR_DEVICE_HUNG);
        bool timedOut = true;
        EXPECT_EQ(fixture.Manager.AcquireFrame(fixture.Frame, timedOut), OUTCOME_EXPECTED_ERROR);
        ExpectBoxes(fixture, {});
    }
}

TEST(DuplicationManagerFrames, TimeOutIsSuccessWithAnEmptyRecord) {
    ManagerFixture fixture;
    ASSERT_EQ(fixture.Initialize(), OUTCOME_SUCCESS);
    bool timedOut = true;
    ASSERT_EQ(fixture.Manager.AcquireFrame(fixture.Frame, timedOut), OUTCOME_SUCCESS);
    ASSERT_FALSE(timedOut);
    ASSERT_EQ(fixture.Manager.ReleaseFrame(), OUTCOME_SUCCESS);
    EXPECT_NE(fixture.Frame.FrameTexture, nullptr) << "the caller keeps its reference after the release";

    ASSERT_EQ(fixture.Manager.AcquireFrame(fixture.Frame, timedOut), OUTCOME_SUCCESS);
    EXPECT_TRUE(timedOut);
    ExpectEmptyRecord(fixture.Frame);
    EXPECT_EQ(fixture.Manager.ReleaseFrame(), OUTCOME_UNEXPECTED_ERROR) << "nothing is held after a time-out";
}

TEST(DuplicationManagerFrames, MovesComeFirstAndDirtyRectanglesRightAfterThem) {
    ManagerFixture fixture;
    ASSERT_EQ(fixture.Initialize(), OUTCOME_SUCCESS);
    fixture.Drain();
    ASSERT_EQ(fixture.FrameWith(2, 0), OUTCOME_SUCCESS);
    EXPECT_EQ(fixture.Frame.FrameInfo.TotalMetadataBufferSize, 80u);
    EXPECT_EQ(fixture.Frame.MoveCount, 2u);
    EXPECT_EQ(fixture.Frame.DirtyCount, 2u);
    ASSERT_NE(fixture.Frame.Metadata, nullptr);
    DXGI_OUTDUPL_MOVE_RECT move;
    std::memcpy(&move, fixture.Frame.Metadata + 24, sizeof move);
    EXPECT_EQ(move.SourcePoint.y, 4);
    EXPECT_EQ(move.DestinationRect.left, 61);
    RECT dirty[2];
    std::memcpy(dirty, fixture.Frame.Metadata + 48, sizeof dirty);
    // The strips the shifts uncovered, in either order.
    EXPECT_EQ(dirty[0].left, 60);
    EXPECT_EQ(dirty[0].right, 61);
    EXPECT_EQ(dirty[0].top + dirty[1].top, 0 + 4);
}

TEST(DuplicationManagerFrames, MetadataBufferGrowsAndNeverShrinks) {
    ManagerFixture fixture;
    ASSERT_EQ(fixture.Initialize(), OUTCOME_SUCCESS);
    fixture.Drain();
    struct Step {
        uint32_t moves, paints, total, allocated;
    } steps[] = {{1, 60, 1000, 1000}, {1, 35, 600, 1000}, {0, 150, 2400, 2400}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.total);
        ASSERT_EQ(fixture.FrameWith(step.moves, step.paints), OUTCOME_SUCCESS);
        EXPECT_EQ(fixture.Frame.FrameInfo.TotalMetadataBufferSize, step.total);
        EXPECT_EQ(fixture.Manager.GetMetadataBufferSize(), step.allocated);
        EXPECT_EQ(fixture.Frame.MoveCount * 24 + fixture.Frame.DirtyCount * 16, step.total);
        ASSERT_EQ(fixture.Manager.ReleaseFrame(), OUTCOME_SUCCESS);
    }
}

TEST(DuplicationManagerFrames, APointerOnlyFrameHasNoMetadata) {
    ManagerFixture fixture;
    ASSERT_EQ(fixture.Initialize(), OUTCOME_SUCCESS);
    fixture.Drain();
    const UINT allocated = fixture.Manager.GetMetadataBufferSize();
    fixture.desktop->MovePointer(POINT{1930, 10});
    bool timedOut = true;
    ASSERT_EQ(fixture.Manager.AcquireFrame(fixture.Frame, timedOut), OUTCOME_SUCCESS);
    ASSERT_FALSE(timedOut);
    EXPECT_NE(fixture.Frame.FrameTexture, nullptr);
    EXPECT_EQ(fixture.Frame.FrameInfo.TotalMetadataBufferSize, 0u);
    EXPECT_EQ(fixture.Frame.Metadata, nullptr);
    EXPECT_EQ(fixture.Frame.MoveCount + fixture.Frame.DirtyCount, 0u);
    EXPECT_NE(fixture.Frame.FrameInfo.LastMouseUpdateTime.QuadPart, 0);
    EXPECT_EQ(fixture.Manager.GetMetadataBufferSize(), allocated);
}

TEST(DuplicationManagerPointer, ShapeBufferGrowsToTheLargestShape) {
    ManagerFixture fixture;
    ASSERT_EQ(fixture.Initialize(), OUTCOME_SUCCESS);
    fixture.desktop->MovePointer(POINT{1950, 20});
    fixture.Drain();
    TPOINTER_INFO pointer{};
    struct Step {
        uint32_t width, height, allocated;
    } steps[] = {{16, 16, 1024}, {32, 32, 4096}, {16, 8, 4096}};
    const BYTE* grown = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.width * step.height * 4);
        const platform::HostPointerShape shape = platform::sim::MakeColorShape(step.width, step.height, step.width);
        fixture.desktop->SetPointerShape(shape);
        bool timedOut = true;
        ASSERT_EQ(fixture.Manager.AcquireFrame(fixture.Frame, timedOut), OUTCOME_SUCCESS);
        ASSERT_EQ(fixture.Frame.FrameInfo.PointerShapeBufferSize, step.width * step.height * 4);
        ASSERT_EQ(fixture.Manager.UpdatePointer(pointer, fixture.Frame.FrameInfo, -1280, -200), OUTCOME_SUCCESS);
        EXPECT_EQ(pointer.ShapeBufferSize, step.allocated);
        EXPECT_EQ(pointer.ShapeInfo.Width, step.width);
        EXPECT_EQ(pointer.ShapeInfo.Type, UINT(DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR));
        EXPECT_EQ(std::memcmp(pointer.ShapeBuffer, shape.bytes.data(), shape.bytes.size()), 0);
        if (step.allocated == 4096 && grown == nullptr) grown = pointer.ShapeBuffer;
        ASSERT_EQ(fixture.Manager.ReleaseFrame(), OUTCOME_SUCCESS);
    }
    EXPECT_EQ(pointer.ShapeBuffer, grown) << "the smaller shape reused the buffer";
    delete[] pointer.ShapeBuffer;
}

TEST(DuplicationManagerPointer, AFailedShapeReadKeepsThePositionAndDropsTheBuffer) {
    const FailureRow rows[] = {
        {"IDXGIOutputDuplication::GetFramePointerShape", DXGI_ERROR_ACCESS_LOST, OUTCOME_EXPECTED_ERROR, nullptr},
        {"IDXGIOutputDuplication::GetFramePointerShape", E_INVALIDARG, OUTCOME_UNEXPECTED_ERROR,
         L"Failed to get frame pointer shape in DUPLICATIONMANAGER with 80070057"},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.code);
        ManagerFixture fixture;
        ASSERT_EQ(fixture.Initialize(), OUTCOME_SUCCESS);
        fixture.desktop->MovePointer(POINT{1950, 20});
        bool timedOut = true;
        ASSERT_EQ(fixture.Manager.AcquireFrame(fixture.Frame, timedOut), OUTCOME_SUCCESS);
        ASSERT_NE(fixture.Frame.FrameInfo.PointerShapeBufferSize, 0u);
        TPOINTER_INFO pointer{};
        fixture.host->Faults().FailCall(row.call, 1, row.code);
        EXPECT_EQ(fixture.Manager.UpdatePointer(pointer, fixture.Frame.FrameInfo, -1280, -200), row.outcome);
        EXPECT_EQ(pointer.ShapeBuffer, nullptr);
        EXPECT_EQ(pointer.ShapeBufferSize, 0u);
        EXPECT_EQ(pointer.OwnerOutput, 1u);
        EXPECT_EQ(pointer.Position.x, 30 + 1920 + 1280);
        EXPECT_TRUE(pointer.Visible);
        ExpectBoxes(fixture, row.box ? std::vector<std::wstring>{row.box} : std::vector<std::wstring>{});
    }
}

// The manager duplicates output 1 (at desktop x 1920); the record may show
// another output's report.
TEST(DuplicationManagerPointer, OwnershipRulesDecideWhetherThePositionIsTaken) {
    ManagerFixture fixture;
    ASSERT_EQ(fixture.Initialize(1), OUTCOME_SUCCESS);
    struct Row {
        const char* name;
        UINT owner;
        BOOL recordVisible;
        LONGLONG recordTime;
        LONGLONG frameTime;
        BOOL frameVisible;
        bool taken;
    } rows[] = {
        {"no pointer update", 0, TRUE, 50, 0, TRUE, false},
        {"not the owner hides it", 0, TRUE, 50, 60, FALSE, false},
        {"the owner hides it", 1, TRUE, 50, 60, FALSE, true},
        {"older report from another output", 0, TRUE, 50, 40, TRUE, false},
        {"equal time stamp", 0, TRUE, 50, 50, TRUE, true},
        {"newer report from another output", 0, TRUE, 50, 60, TRUE, true},
        {"hidden pointer shown elsewhere, older", 0, FALSE, 50, 40, TRUE, true},
        {"owner's own older report", 1, TRUE, 50, 40, TRUE, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TPOINTER_INFO pointer{};
        pointer.Position = POINT{7, 8};
        pointer.OwnerOutput = row.owner;
        pointer.Visible = row.recordVisible;
        pointer.LastUpdateTime = row.recordTime;
        DXGI_OUTDUPL_FRAME_INFO info{};
        info.LastMouseUpdateTime.QuadPart = row.frameTime;
        info.PointerPosition.Position = POINT{100, 50};
        info.PointerPosition.Visible = row.frameVisible;
        ASSERT_EQ(fixture.Manager.UpdatePointer(pointer, info, -1280, -200), OUTCOME_SUCCESS);
        if (row.taken) {
            EXPECT_EQ(pointer.Position.x, 3300);
            EXPECT_EQ(pointer.Position.y, 250);
            EXPECT_EQ(pointer.OwnerOutput, 1u);
            EXPECT_EQ(pointer.LastUpdateTime, row.frameTime);
            EXPECT_EQ(pointer.Visible, row.frameVisible);
        } else {
            EXPECT_EQ(pointer.Position.x, 7);
            EXPECT_EQ(pointer.Position.y, 8);
            EXPECT_EQ(pointer.OwnerOutput, row.owner);
            EXPECT_EQ(pointer.LastUpdateTime, row.recordTime);
            EXPECT_EQ(pointer.Visible, row.recordVisible);
        }
        EXPECT_EQ(pointer.ShapeBuffer, nullptr);
    }
}

// The whole path: the pointer crossing from one output to the other and the
// record following the output that shows it, through both managers.
TEST(DuplicationManagerPointer, TheRecordFollowsThePointerAcrossOutputs) {
    ManagerFixture fixture;
    TDuplicationManager left;
    ASSERT_EQ(left.InitializeDuplication(fixture.Resources.Device.Get(), 0), OUTCOME_SUCCESS);
    ASSERT_EQ(fixture.Initialize(1), OUTCOME_SUCCESS);
    TPOINTER_INFO pointer{};
    TFRAME_DATA leftFrame{};
    auto pass = [&](TDuplicationManager& manager, TFRAME_DATA& frame) {
        bool timedOut = true;
        ASSERT_EQ(manager.AcquireFrame(frame, timedOut), OUTCOME_SUCCESS);
        if (timedOut) return;
        ASSERT_EQ(manager.UpdatePointer(pointer, frame.FrameInfo, -1280, -200), OUTCOME_SUCCESS);
        ASSERT_EQ(manager.ReleaseFrame(), OUTCOME_SUCCESS);
    };
    struct Step {
        POINT hotSpot;
        UINT owner;
        BOOL visible;
        POINT position;  // shared-surface coordinates
    } steps[] = {
        {POINT{-1250, -190}, 0, TRUE, POINT{30, 10}},
        {POINT{1930, 5}, 1, TRUE, POINT{3210, 205}},
        {POINT{-1240, -170}, 0, TRUE, POINT{40, 30}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.hotSpot.x);
        fixture.desktop->MovePointer(step.hotSpot);
        // Either order of the two capture passes ends the same way.
        pass(fixture.Manager, fixture.Frame);
        pass(left, leftFrame);
        EXPECT_EQ(pointer.OwnerOutput, step.owner);
        EXPECT_EQ(pointer.Visible, step.visible);
        EXPECT_EQ(pointer.Position.x, step.position.x);
        EXPECT_EQ(pointer.Position.y, step.position.y);
    }
    fixture.desktop->ShowPointer(false);
    pass(fixture.Manager, fixture.Frame);
    EXPECT_TRUE(pointer.Visible) << "output 1 does not own the pointer";
    pass(left, leftFrame);
    EXPECT_FALSE(pointer.Visible);
    delete[] pointer.ShapeBuffer;
}

}  // namespace
