// TDisplayManager on our device with hand-made frames: the move copies, what
// each kind of frame creates, the failure rows with their classification,
// and the vertex memory.
#include <gtest/gtest.h>

#include <string>

#include "AssertionFailure.h"
#include "CaptureFixture.h"
#include "Displaymanager.h"
#include "hosts/sim/SimulatedDesktopPattern.h"

using namespace duplication_tests;

namespace {

constexpr UINT kFrameWidth = 64;
constexpr UINT kFrameHeight = 48;

std::vector<uint32_t> Pattern(UINT width, UINT height, uint32_t seed) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) pixels[size_t(y) * width + x] = platform::sim::PatternPixel(seed, x, y);
    }
    return pixels;
}

// A frame of the output at desktop (64, 0, 128, 48) on a 128 x 48 shared
// surface whose corner is the desktop origin.
class DisplayFixture : public CaptureFixture {
public:
    DisplayFixture() : CaptureFixture({MakeOutput(L"A", RECT{0, 0, 16, 16})}) {
        Output.DesktopCoordinates = RECT{64, 0, 128, 48};
        Output.Rotation = DXGI_MODE_ROTATION_IDENTITY;
        Shared = MakeSharedSurface(128, 48);
        WriteTexture(Shared.Get(), Pattern(128, 48, 1));
        Display.InitializeResources(Resources);
    }

    ComPtr<ID3D11Texture2D> MakeFrameTexture(uint32_t seed) {
        ComPtr<ID3D11Texture2D> texture = MakeSharedSurface(kFrameWidth, kFrameHeight);
        WriteTexture(texture.Get(), Pattern(kFrameWidth, kFrameHeight, seed));
        return texture;
    }

    // A frame record over `moves` then `dirty`, as the duplication manager lays it out.
    TFRAME_DATA MakeFrame(ComPtr<ID3D11Texture2D> texture, const std::vector<DXGI_OUTDUPL_MOVE_RECT>& moves,
                          const std::vector<RECT>& dirty) {
        Metadata.resize(moves.size() * sizeof(DXGI_OUTDUPL_MOVE_RECT) + dirty.size() * sizeof(RECT));
        if (!moves.empty()) std::memcpy(Metadata.data(), moves.data(), moves.size() * sizeof(DXGI_OUTDUPL_MOVE_RECT));
        if (!dirty.empty()) {
            std::memcpy(Metadata.data() + moves.size() * sizeof(DXGI_OUTDUPL_MOVE_RECT), dirty.data(),
                        dirty.size() * sizeof(RECT));
        }
        TFRAME_DATA frame{};
        frame.FrameTexture = std::move(texture);
        frame.FrameInfo.TotalMetadataBufferSize = UINT(Metadata.size());
        frame.Metadata = Metadata.empty() ? nullptr : Metadata.data();
        frame.MoveCount = UINT(moves.size());
        frame.DirtyCount = UINT(dirty.size());
        return frame;
    }

    TOUTCOME Process(const TFRAME_DATA& frame) { return Display.ProcessFrame(frame, Shared.Get(), 0, 0, Output); }

    std::vector<uint32_t> SharedPixels() {
        uint32_t width = 0;
        uint32_t height = 0;
        return ReadTexture(Shared.Get(), width, height);
    }

    uint32_t Calls(const char* call) { return host->Faults().CallCount(call); }

    DXGI_OUTPUT_DESC Output{};
    ComPtr<ID3D11Texture2D> Shared;
    TDisplayManager Display;
    std::vector<BYTE> Metadata;
};

const DXGI_OUTDUPL_MOVE_RECT kMove{POINT{4, 6}, RECT{20, 10, 36, 22}};
const RECT kDirty{40, 30, 50, 40};

// How many pixels of the output's region (x from 64) differ between two surfaces.
size_t Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

TEST(DisplayManager, MoveCopiesGoThroughTheIntermediateTextureAtTheOutputsPlace) {
    // The identity example: the output at desktop x 1920, the surface's
    // corner at x -1280, so the output starts at x 3200 of the surface.
    CaptureFixture fixture({MakeOutput(L"A", RECT{0, 0, 16, 16})});
    ComPtr<ID3D11Texture2D> shared = fixture.MakeSharedSurface(4200, 600);
    const std::vector<uint32_t> before = Pattern(4200, 600, 5);
    WriteTexture(shared.Get(), before);
    TDisplayManager display;
    display.InitializeResources(fixture.Resources);
    DXGI_OUTPUT_DESC output{};
    output.DesktopCoordinates = RECT{1920, 0, 2920, 600};
    output.Rotation = DXGI_MODE_ROTATION_IDENTITY;
    const DXGI_OUTDUPL_MOVE_RECT move{POINT{10, 20}, RECT{110, 220, 160, 300}};
    ASSERT_EQ(display.CopyMoveRects(shared.Get(), &move, 1, -1280, 0, output, 1000, 600), OUTCOME_SUCCESS);

    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint32_t> after = ReadTexture(shared.Get(), width, height);
    size_t wrong = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const bool moved = x >= 3310 && x < 3360 && y >= 220 && y < 300;
            const uint32_t want = moved ? before[size_t(y - 200) * width + (x - 100)] : before[size_t(y) * width + x];
            wrong += after[size_t(y) * width + x] != want;
        }
    }
    EXPECT_EQ(wrong, 0u) << "box (3210, 20)-(3260, 100) lands at (3310, 220), nothing else changes";
}

TEST(DisplayManager, AFrameWithoutMetadataTouchesNothing) {
    DisplayFixture fixture;
    const std::vector<uint32_t> before = fixture.SharedPixels();
    const uint32_t textures = fixture.Calls("ID3D11Device::CreateTexture2D");
    const uint32_t views = fixture.Calls("ID3D11Device::CreateRenderTargetView");
    // Not even the frame texture is read: there is none.
    TFRAME_DATA frame{};
    EXPECT_EQ(fixture.Process(frame), OUTCOME_SUCCESS);
    EXPECT_EQ(Differences(fixture.SharedPixels(), before), 0u);
    EXPECT_EQ(fixture.Calls("ID3D11Device::CreateTexture2D"), textures);
    EXPECT_EQ(fixture.Calls("ID3D11Device::CreateRenderTargetView"), views);
}

TEST(DisplayManager, EachObjectIsCreatedOnceByTheFirstFrameThatNeedsIt) {
    DisplayFixture fixture;
    const uint32_t textures = fixture.Calls("ID3D11Device::CreateTexture2D");
    const uint32_t views = fixture.Calls("ID3D11Device::CreateRenderTargetView");
    const ComPtr<ID3D11Texture2D> first = fixture.MakeFrameTexture(2);
    const ComPtr<ID3D11Texture2D> second = fixture.MakeFrameTexture(3);
    const uint32_t frameTextures = 2;

    ASSERT_EQ(fixture.Process(fixture.MakeFrame(first, {kMove}, {})), OUTCOME_SUCCESS);
    EXPECT_EQ(fixture.Calls("ID3D11Device::CreateTexture2D"), textures + frameTextures + 1) << "the move surface";
    EXPECT_EQ(fixture.Calls("ID3D11Device::CreateRenderTargetView"), views) << "moves only draw nothing";
    ASSERT_EQ(fixture.Process(fixture.MakeFrame(first, {kMove}, {})), OUTCOME_SUCCESS);
    EXPECT_EQ(fixture.Calls("ID3D11Device::CreateTexture2D"), textures + frameTextures + 1);

    TDisplayManager dirtyOnly;
    dirtyOnly.InitializeResources(fixture.Resources);
    ASSERT_EQ(dirtyOnly.ProcessFrame(fixture.MakeFrame(first, {}, {kDirty}), fixture.Shared.Get(), 0, 0,
                                     fixture.Output),
              OUTCOME_SUCCESS);
    ASSERT_EQ(dirtyOnly.ProcessFrame(fixture.MakeFrame(second, {}, {kDirty}), fixture.Shared.Get(), 0, 0,
                                     fixture.Output),
              OUTCOME_SUCCESS);
    EXPECT_EQ(fixture.Calls("ID3D11Device::CreateTexture2D"), textures + frameTextures + 1)
        << "dirty rectangles never need the move surface";
    EXPECT_EQ(fixture.Calls("ID3D11Device::CreateRenderTargetView"), views + 1)
        << "one view, kept when the frame texture changes";

    // Released and initialised again, the object builds its objects anew.
    dirtyOnly.ReleaseResources();
    dirtyOnly.InitializeResources(fixture.Resources);
    ASSERT_EQ(dirtyOnly.ProcessFrame(fixture.MakeFrame(first, {}, {kDirty}), fixture.Shared.Get(), 0, 0,
                                     fixture.Output),
              OUTCOME_SUCCESS);
    EXPECT_EQ(fixture.Calls("ID3D11Device::CreateRenderTargetView"), views + 2);
}

TEST(DisplayManager, EachFailingStepIsClassifiedAndTriedAgainNextFrame) {
    struct Row {
        const char* call;
        HRESULT code;
        TOUTCOME outcome;
        const wchar_t* box;
        bool movesApplied;
    } rows[] = {
        {"ID3D11Device::CreateTexture2D", E_OUTOFMEMORY, OUTCOME_UNEXPECTED_ERROR,
         L"Failed to create staging texture for move rects with 8007000E", false},
        {"ID3D11Device::CreateTexture2D", DXGI_ERROR_DEVICE_REMOVED, OUTCOME_EXPECTED_ERROR, nullptr, false},
        {"ID3D11Device::CreateRenderTargetView", E_INVALIDARG, OUTCOME_UNEXPECTED_ERROR,
         L"Failed to create render target view for dirty rects with 80070057", true},
        {"ID3D11Device::CreateRenderTargetView", DXGI_ERROR_ACCESS_LOST, OUTCOME_EXPECTED_ERROR, nullptr, true},
        {"ID3D11Device::CreateShaderResourceView", E_INVALIDARG, OUTCOME_UNEXPECTED_ERROR,
         L"Failed to create shader resource view for dirty rects with 80070057", true},
        {"ID3D11Device::CreateShaderResourceView", DXGI_ERROR_DEVICE_REMOVED, OUTCOME_EXPECTED_ERROR, nullptr, true},
        {"ID3D11Device::CreateBuffer", E_OUTOFMEMORY, OUTCOME_UNEXPECTED_ERROR,
         L"Failed to create vertex buffer in dirty rect processing with 8007000E", true},
        {"ID3D11Device::CreateBuffer", DXGI_ERROR_DEVICE_REMOVED, OUTCOME_EXPECTED_ERROR, nullptr, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.call) + " " + std::to_string(row.code));
        DisplayFixture fixture;
        const TFRAME_DATA frame = fixture.MakeFrame(fixture.MakeFrameTexture(2), {kMove}, {kDirty});
        const std::vector<uint32_t> before = fixture.SharedPixels();
        fixture.host->Faults().FailCall(row.call, 1, row.code);
        EXPECT_EQ(fixture.Process(frame), row.outcome);
        const std::vector<uint32_t> after = fixture.SharedPixels();
        // The move writes 16 x 12 pixels at (84, 10); the dirty rectangle 10 x 10 at (104, 30).
        EXPECT_EQ(after[size_t(10) * 128 + 84] != before[size_t(10) * 128 + 84], row.movesApplied);
        EXPECT_EQ(after[size_t(30) * 128 + 104], before[size_t(30) * 128 + 104]) << "no dirty rectangle drawn";
        const std::vector<std::wstring> boxes = fixture.BoxTexts();
        EXPECT_EQ(boxes, row.box ? std::vector<std::wstring>{row.box} : std::vector<std::wstring>{});

        EXPECT_EQ(fixture.Process(frame), OUTCOME_SUCCESS) << "the next frame tries again";
        EXPECT_EQ(fixture.SharedPixels()[size_t(30) * 128 + 104], platform::sim::PatternPixel(2, 40, 30));
    }
}

TEST(DisplayManager, VertexMemoryGrowsToTheLargestFrameAndDrawsOnlyTheCurrentOne) {
    DisplayFixture fixture;
    auto rects = [](UINT count, LONG top) {
        std::vector<RECT> list;
        for (UINT i = 0; i < count; ++i) list.push_back(RECT{LONG(i) * 6, top, LONG(i) * 6 + 5, top + 5});
        return list;
    };
    ASSERT_EQ(fixture.Process(fixture.MakeFrame(fixture.MakeFrameTexture(2), {}, rects(5, 0))), OUTCOME_SUCCESS);
    EXPECT_EQ(fixture.Display.GetDirtyVertexBufferSize(), 600u);

    // Three rectangles from another picture: the two left over in the
    // memory must not be drawn again.
    ASSERT_EQ(fixture.Process(fixture.MakeFrame(fixture.MakeFrameTexture(3), {}, rects(3, 0))), OUTCOME_SUCCESS);
    EXPECT_EQ(fixture.Display.GetDirtyVertexBufferSize(), 600u);
    const std::vector<uint32_t> pixels = fixture.SharedPixels();
    EXPECT_EQ(pixels[size_t(2) * 128 + 64 + 2 * 6 + 1], platform::sim::PatternPixel(3, 13, 2));
    EXPECT_EQ(pixels[size_t(2) * 128 + 64 + 4 * 6 + 1], platform::sim::PatternPixel(2, 25, 2));

    ASSERT_EQ(fixture.Process(fixture.MakeFrame(fixture.MakeFrameTexture(4), {}, rects(8, 20))), OUTCOME_SUCCESS);
    EXPECT_EQ(fixture.Display.GetDirtyVertexBufferSize(), 960u);
}

TEST(DisplayManager, AnUnknownRotationFailsTheDirtyPathOnly) {
    DisplayFixture fixture;
    fixture.Output.Rotation = DXGI_MODE_ROTATION(5);
    const std::vector<uint32_t> before = fixture.SharedPixels();
    // Moves of an unknown rotation are empty copies.
    EXPECT_EQ(fixture.Process(fixture.MakeFrame(fixture.MakeFrameTexture(2), {kMove}, {})), OUTCOME_SUCCESS);
    EXPECT_EQ(Differences(fixture.SharedPixels(), before), 0u);
    try {
        fixture.Process(fixture.MakeFrame(fixture.MakeFrameTexture(2), {}, {kDirty}));
        FAIL() << "no assertion failure";
    } catch (const TAssertionFailure& failure) {
        EXPECT_EQ(failure.Line, 342);
    }
    EXPECT_EQ(Differences(fixture.SharedPixels(), before), 0u) << "nothing drawn";
    EXPECT_TRUE(fixture.BoxTexts().empty());
}

}  // namespace
