// IDXGIOutputDuplication as the API defines it, reached the way the engine
// reaches it: device, adapter, output, DuplicateOutput.
#include <gtest/gtest.h>

#include "CaptureFixture.h"
#include "d3d11/DeviceControl.h"

using namespace duplication_tests;

namespace {

class DuplicationApi : public CaptureFixture {
public:
    explicit DuplicationApi(DXGI_MODE_ROTATION rotation = DXGI_MODE_ROTATION_IDENTITY)
        : CaptureFixture({MakeOutput(L"A", RECT{-40, -20, 0, 4}, rotation)}) {}

    HRESULT Duplicate(ComPtr<IDXGIOutputDuplication>& duplication) {
        ComPtr<IDXGIDevice> dxgiDevice;
        EXPECT_EQ(Resources.Device.As(&dxgiDevice), S_OK);
        ComPtr<IDXGIAdapter> adapter;
        EXPECT_EQ(dxgiDevice->GetAdapter(&adapter), S_OK);
        ComPtr<IDXGIOutput> output;
        EXPECT_EQ(adapter->EnumOutputs(0, &output), S_OK);
        ComPtr<IDXGIOutput1> output1;
        EXPECT_EQ(output.As(&output1), S_OK);
        return output1->DuplicateOutput(Resources.Device.Get(), &duplication);
    }

    ComPtr<IDXGIOutputDuplication> Duplicate() {
        ComPtr<IDXGIOutputDuplication> duplication;
        EXPECT_EQ(Duplicate(duplication), S_OK);
        return duplication;
    }
};

TEST(OutputDuplication, DescribesFramesInPanelOrientation) {
    for (DXGI_MODE_ROTATION rotation : {DXGI_MODE_ROTATION_IDENTITY, DXGI_MODE_ROTATION_ROTATE90,
                                        DXGI_MODE_ROTATION_ROTATE180, DXGI_MODE_ROTATION_ROTATE270}) {
        SCOPED_TRACE(rotation);
        DuplicationApi fixture(rotation);
        ComPtr<IDXGIOutputDuplication> duplication = fixture.Duplicate();
        ASSERT_NE(duplication, nullptr);
        DXGI_OUTDUPL_DESC desc{};
        duplication->GetDesc(&desc);
        const bool portrait = rotation == DXGI_MODE_ROTATION_ROTATE90 || rotation == DXGI_MODE_ROTATION_ROTATE270;
        EXPECT_EQ(desc.ModeDesc.Width, portrait ? 24u : 40u);
        EXPECT_EQ(desc.ModeDesc.Height, portrait ? 40u : 24u);
        EXPECT_EQ(desc.ModeDesc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
        EXPECT_EQ(desc.ModeDesc.RefreshRate.Numerator, 60u);
        EXPECT_EQ(desc.Rotation, rotation);
        EXPECT_FALSE(desc.DesktopImageInSystemMemory);

        DXGI_OUTDUPL_FRAME_INFO info{};
        ComPtr<IDXGIResource> resource;
        ASSERT_EQ(duplication->AcquireNextFrame(0, &info, &resource), S_OK);
        ComPtr<ID3D11Texture2D> texture;
        ASSERT_EQ(resource.As(&texture), S_OK);
        D3D11_TEXTURE2D_DESC textureDesc{};
        texture->GetDesc(&textureDesc);
        EXPECT_EQ(textureDesc.Width, desc.ModeDesc.Width);
        EXPECT_EQ(textureDesc.Height, desc.ModeDesc.Height);
        EXPECT_EQ(textureDesc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
        EXPECT_NE(textureDesc.BindFlags & D3D11_BIND_SHADER_RESOURCE, 0u);
        ComPtr<ID3D11Device> owner;
        texture->GetDevice(&owner);
        EXPECT_EQ(owner, fixture.Resources.Device) << "the frame lives on the duplicating device";
    }
}

// A host that writes its frames into storage of its own: the frame texture is
// made over it (no copy between them), reads as the desktop with alpha 0xFF
// whatever the storage's fourth bytes hold, describes itself as a real frame
// does, and keeps the storage alive after the duplication has gone.
TEST(OutputDuplication, FramesInTheHostsOwnStorageReadAsTheDesktop) {
    for (DXGI_MODE_ROTATION rotation : {DXGI_MODE_ROTATION_IDENTITY, DXGI_MODE_ROTATION_ROTATE90}) {
        SCOPED_TRACE(rotation);
        DuplicationApi fixture(rotation);
        fixture.desktop->ProvideFrameStorage(true);
        ComPtr<IDXGIOutputDuplication> duplication = fixture.Duplicate();
        ASSERT_NE(duplication, nullptr);
        DXGI_OUTDUPL_FRAME_INFO info{};
        ComPtr<IDXGIResource> resource;
        ASSERT_EQ(duplication->AcquireNextFrame(0, &info, &resource), S_OK);
        ComPtr<ID3D11Texture2D> texture;
        ASSERT_EQ(resource.As(&texture), S_OK);
        D3D11_TEXTURE2D_DESC desc{};
        texture->GetDesc(&desc);
        EXPECT_EQ(desc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
        platform::d3d11::interop::TexturePixels view;
        ASSERT_TRUE(platform::d3d11::interop::ReadPixels(texture.Get(), view));
        EXPECT_EQ(view.layout, platform::raster::PixelLayout::B8G8R8X8);
        EXPECT_NE(view.rowPitch % 64, 0u) << "the host's pitch, not the device's";

        platform::sim::SimulatedOutputImage image;
        ASSERT_TRUE(fixture.desktop->ReadOutputImage(0, image));
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint32_t> frame = ReadTexture(texture.Get(), width, height);
        EXPECT_EQ(FrameMismatches(frame, width, height, image, rotation), 0u);

        EXPECT_EQ(duplication->ReleaseFrame(), S_OK);
        duplication.Reset();
        frame = ReadTexture(texture.Get(), width, height);
        EXPECT_EQ(FrameMismatches(frame, width, height, image, rotation), 0u);
    }
}

TEST(OutputDuplication, FrameDataNeedsAHeldFrameAndLargeEnoughBuffers) {
    DuplicationApi fixture;
    ComPtr<IDXGIOutputDuplication> duplication = fixture.Duplicate();
    UINT required = 99;
    RECT rects[4];
    DXGI_OUTDUPL_MOVE_RECT moves[2];
    DXGI_OUTDUPL_POINTER_SHAPE_INFO shapeInfo{};
    BYTE shape[64];
    EXPECT_EQ(duplication->GetFrameDirtyRects(sizeof rects, rects, &required), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(duplication->GetFrameMoveRects(sizeof moves, moves, &required), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(duplication->GetFramePointerShape(sizeof shape, shape, &required, &shapeInfo), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(duplication->ReleaseFrame(), DXGI_ERROR_INVALID_CALL);

    DXGI_OUTDUPL_FRAME_INFO info{};
    ComPtr<IDXGIResource> resource;
    ASSERT_EQ(duplication->AcquireNextFrame(0, &info, &resource), S_OK);
    resource.Reset();
    ASSERT_EQ(duplication->ReleaseFrame(), S_OK);
    fixture.desktop->Paint(0, RECT{0, 0, 4, 4}, 1);
    fixture.desktop->Paint(0, RECT{10, 10, 14, 14}, 2);
    fixture.desktop->Move(0, RECT{20, 0, 30, 8}, POINT{22, 0}, 3);
    ASSERT_EQ(duplication->AcquireNextFrame(0, &info, &resource), S_OK);
    EXPECT_EQ(info.TotalMetadataBufferSize, 24u + 3 * 16u);
    EXPECT_EQ(info.AccumulatedFrames, 3u);
    EXPECT_EQ(duplication->AcquireNextFrame(0, &info, &resource), DXGI_ERROR_INVALID_CALL) << "one frame at a time";

    EXPECT_EQ(duplication->GetFrameDirtyRects(2 * sizeof(RECT), rects, &required), DXGI_ERROR_MORE_DATA);
    EXPECT_EQ(required, 3 * sizeof(RECT));
    EXPECT_EQ(duplication->GetFrameDirtyRects(sizeof rects, rects, nullptr), E_INVALIDARG);
    EXPECT_EQ(duplication->GetFrameDirtyRects(sizeof rects, rects, &required), S_OK);
    EXPECT_EQ(required, 3 * sizeof(RECT));
    EXPECT_EQ(duplication->GetFrameMoveRects(0, nullptr, &required), DXGI_ERROR_MORE_DATA);
    EXPECT_EQ(required, sizeof(DXGI_OUTDUPL_MOVE_RECT));
    ASSERT_EQ(duplication->GetFrameMoveRects(sizeof moves, moves, &required), S_OK);
    EXPECT_EQ(moves[0].SourcePoint.x, 20);
    EXPECT_EQ(moves[0].DestinationRect.left, 22);
    // No new shape in this frame: nothing to copy.
    EXPECT_EQ(info.PointerShapeBufferSize, 0u);
    EXPECT_EQ(duplication->GetFramePointerShape(sizeof shape, shape, &required, &shapeInfo), S_OK);
    EXPECT_EQ(required, 0u);
    EXPECT_EQ(duplication->GetFramePointerShape(sizeof shape, shape, &required, nullptr), E_INVALIDARG);
    EXPECT_EQ(duplication->ReleaseFrame(), S_OK);
}

// The frame texture's write log (what the device's incremental redraw reads)
// holds exactly what each frame reports as changed, and a time-out adds nothing.
TEST(OutputDuplication, TheFrameTextureLogsExactlyTheFramesRectangles) {
    namespace interop = platform::d3d11::interop;
    DuplicationApi fixture;
    ComPtr<IDXGIOutputDuplication> duplication = fixture.Duplicate();
    DXGI_OUTDUPL_FRAME_INFO info{};
    ComPtr<IDXGIResource> resource;
    ASSERT_EQ(duplication->AcquireNextFrame(0, &info, &resource), S_OK);
    ComPtr<ID3D11Texture2D> frame;
    ASSERT_EQ(resource.As(&frame), S_OK);
    ASSERT_EQ(duplication->ReleaseFrame(), S_OK);

    const auto writtenSince = [&](const interop::WriteMark& mark) {
        std::vector<platform::raster::PixelRect> rects;
        interop::WriteMark now;
        EXPECT_TRUE(interop::WrittenSince(frame.Get(), mark, rects, now));
        return rects;
    };
    const interop::WriteMark beforeTimeOut = interop::MarkNow(frame.Get());
    EXPECT_EQ(duplication->AcquireNextFrame(0, &info, &resource), DXGI_ERROR_WAIT_TIMEOUT);
    EXPECT_TRUE(writtenSince(beforeTimeOut).empty());

    const interop::WriteMark beforeFrame = interop::MarkNow(frame.Get());
    fixture.desktop->Paint(0, RECT{0, 0, 4, 4}, 1);
    fixture.desktop->Move(0, RECT{20, 0, 30, 8}, POINT{22, 0}, 3);
    ASSERT_EQ(duplication->AcquireNextFrame(0, &info, &resource), S_OK);
    DXGI_OUTDUPL_MOVE_RECT moves[4];
    RECT dirty[4];
    UINT required = 0;
    ASSERT_EQ(duplication->GetFrameMoveRects(sizeof moves, moves, &required), S_OK);
    std::vector<platform::raster::PixelRect> reported;
    for (UINT i = 0; i < required / sizeof(DXGI_OUTDUPL_MOVE_RECT); ++i) {
        const RECT& r = moves[i].DestinationRect;
        reported.push_back(platform::raster::PixelRect{r.left, r.top, r.right, r.bottom});
    }
    ASSERT_EQ(duplication->GetFrameDirtyRects(sizeof dirty, dirty, &required), S_OK);
    for (UINT i = 0; i < required / sizeof(RECT); ++i) {
        reported.push_back(platform::raster::PixelRect{dirty[i].left, dirty[i].top, dirty[i].right, dirty[i].bottom});
    }
    ASSERT_FALSE(reported.empty());
    const std::vector<platform::raster::PixelRect> logged = writtenSince(beforeFrame);
    ASSERT_EQ(logged.size(), reported.size());
    for (size_t i = 0; i < logged.size(); ++i) {
        EXPECT_EQ(logged[i].x0, reported[i].x0);
        EXPECT_EQ(logged[i].y0, reported[i].y0);
        EXPECT_EQ(logged[i].x1, reported[i].x1);
        EXPECT_EQ(logged[i].y1, reported[i].y1);
    }
    EXPECT_EQ(duplication->ReleaseFrame(), S_OK);
}

TEST(OutputDuplication, PointerShapesFollowTheSizeRules) {
    DuplicationApi fixture;
    ComPtr<IDXGIOutputDuplication> duplication = fixture.Duplicate();
    fixture.desktop->MovePointer(POINT{-30, -10});
    DXGI_OUTDUPL_FRAME_INFO info{};
    ComPtr<IDXGIResource> resource;
    ASSERT_EQ(duplication->AcquireNextFrame(0, &info, &resource), S_OK);
    ASSERT_GT(info.PointerShapeBufferSize, 0u);
    EXPECT_TRUE(info.PointerPosition.Visible);
    EXPECT_EQ(info.PointerPosition.Position.x, 10);
    EXPECT_EQ(info.PointerPosition.Position.y, 10);
    std::vector<BYTE> shape(info.PointerShapeBufferSize);
    UINT required = 0;
    DXGI_OUTDUPL_POINTER_SHAPE_INFO shapeInfo{};
    EXPECT_EQ(duplication->GetFramePointerShape(info.PointerShapeBufferSize - 1, shape.data(), &required, &shapeInfo),
              DXGI_ERROR_MORE_DATA);
    EXPECT_EQ(required, info.PointerShapeBufferSize);
    EXPECT_EQ(shapeInfo.Type, 0u) << "no shape information before the data fits";
    ASSERT_EQ(duplication->GetFramePointerShape(UINT(shape.size()), shape.data(), &required, &shapeInfo), S_OK);
    EXPECT_EQ(shapeInfo.Type, UINT(DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MONOCHROME));
    EXPECT_EQ(shapeInfo.Pitch * shapeInfo.Height, info.PointerShapeBufferSize);
}

TEST(OutputDuplication, ArgumentsAndLostStatesReportTheRealCodes) {
    DuplicationApi fixture;
    ComPtr<IDXGIOutputDuplication> duplication = fixture.Duplicate();
    DXGI_OUTDUPL_FRAME_INFO info{};
    ComPtr<IDXGIResource> resource;
    EXPECT_EQ(duplication->AcquireNextFrame(0, nullptr, &resource), E_INVALIDARG);
    EXPECT_EQ(duplication->AcquireNextFrame(0, &info, nullptr), E_INVALIDARG);
    ASSERT_EQ(duplication->AcquireNextFrame(0, &info, &resource), S_OK);
    ASSERT_EQ(duplication->ReleaseFrame(), S_OK);
    EXPECT_EQ(duplication->AcquireNextFrame(100, &info, &resource), DXGI_ERROR_WAIT_TIMEOUT);
    EXPECT_EQ(resource, nullptr);

    // A mode change while a frame is held: the frame goes back, access is lost.
    fixture.desktop->Paint(0, RECT{0, 0, 2, 2}, 1);
    ASSERT_EQ(duplication->AcquireNextFrame(0, &info, &resource), S_OK);
    fixture.desktop->ResizeOutput(0, 20, 20);
    EXPECT_EQ(duplication->ReleaseFrame(), DXGI_ERROR_ACCESS_LOST);
    EXPECT_EQ(duplication->AcquireNextFrame(0, &info, &resource), DXGI_ERROR_ACCESS_LOST);

    // A removed device ends its duplications, and makes no new ones.
    ComPtr<IDXGIOutputDuplication> second = fixture.Duplicate();
    platform::d3d11::RemoveDevice(fixture.Resources.Device.Get(), DXGI_ERROR_DEVICE_RESET);
    EXPECT_EQ(second->AcquireNextFrame(0, &info, &resource), DXGI_ERROR_DEVICE_REMOVED);
    ComPtr<IDXGIOutputDuplication> third;
    EXPECT_EQ(fixture.Duplicate(third), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(third, nullptr);
}

TEST(OutputDuplication, AnswersForItsInterfacesOnly) {
    DuplicationApi fixture;
    ComPtr<IDXGIOutputDuplication> duplication = fixture.Duplicate();
    ComPtr<IDXGIObject> object;
    EXPECT_EQ(duplication.As(&object), S_OK);
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(duplication.As(&unknown), S_OK);
    ComPtr<IDXGIOutput> output;
    EXPECT_EQ(duplication.As(&output), E_NOINTERFACE);
    EXPECT_EQ(duplication->QueryInterface(__uuidof(IDXGIObject), nullptr), E_POINTER);
}

}  // namespace
