// The property the whole capture side exists for: composing every acquired
// frame into the shared surface (moves, then dirty rectangles) through the
// duplication and display managers reproduces the desktop exactly, output by
// output, whatever the rotations and however many acquisitions are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "CaptureFixture.h"
#include "Displaymanager.h"
#include "DuplicationManager.h"
#include "SimulatedDesktopRandomScript.h"

using namespace duplication_tests;

namespace {

const DXGI_MODE_ROTATION kRotations[] = {DXGI_MODE_ROTATION_UNSPECIFIED, DXGI_MODE_ROTATION_IDENTITY,
                                         DXGI_MODE_ROTATION_ROTATE90, DXGI_MODE_ROTATION_ROTATE180,
                                         DXGI_MODE_ROTATION_ROTATE270};

// One capture pass's worth of state per output, as a capture thread keeps it.
struct Capture {
    TDuplicationManager duplication;
    TDisplayManager display;
    DXGI_OUTPUT_DESC desc{};
    TFRAME_DATA frame{};
};

struct Dice {
    uint64_t state;
    uint32_t operator()(uint32_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t((state >> 33) % bound);
    }
};

// Outputs side by side with gaps and vertical offsets, origins left of and
// above zero, each with its own rotation. Output sizes may be odd; the
// desktop as a whole is even both ways, as real desktops are (the quad
// positions are relative to the surface's integer half size, so an odd
// surface comes out a fraction of a pixel scaled).
std::vector<platform::HostOutputDesc> RandomLayout(Dice& dice, uint32_t count) {
    std::vector<platform::HostOutputDesc> outputs;
    LONG left = -LONG(dice(64));
    for (uint32_t i = 0; i < count; ++i) {
        const LONG width = 12 + LONG(dice(52));
        const LONG height = 12 + LONG(dice(52));
        const LONG top = LONG(dice(40)) - 20;
        outputs.push_back(MakeOutput(L"out", RECT{left, top, left + width, top + height}, kRotations[dice(5)]));
        outputs.back().name += std::to_wstring(i);
        left += width + LONG(dice(6));
    }
    RECT bounds = outputs.front().desktop;
    for (const auto& o : outputs) {
        bounds.top = std::min(bounds.top, o.desktop.top);
        bounds.bottom = std::max(bounds.bottom, o.desktop.bottom);
    }
    if ((outputs.back().desktop.right - outputs.front().desktop.left) % 2 != 0) ++outputs.back().desktop.right;
    if ((bounds.bottom - bounds.top) % 2 != 0) {
        for (auto& o : outputs) {
            if (o.desktop.bottom == bounds.bottom) ++o.desktop.bottom;
        }
    }
    return outputs;
}

TEST(CompositionProperty, ComposedFramesReproduceTheDesktop) {
    constexpr uint64_t kSeeds = 200;
    for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Dice dice{seed * 0x9E3779B97F4A7C15ull};
        const uint32_t count = 1 + uint32_t(seed % 3);
        // Odd seeds compose every frame; even ones skip acquisitions and let
        // changes pile up between frames.
        const bool skipping = seed % 2 == 0;
        CaptureFixture fixture(RandomLayout(dice, count));
        ASSERT_NE(fixture.Resources.Device, nullptr);
        const RECT bounds = fixture.DesktopBounds();
        ComPtr<ID3D11Texture2D> shared =
            fixture.MakeSharedSurface(UINT(bounds.right - bounds.left), UINT(bounds.bottom - bounds.top));
        std::vector<std::unique_ptr<Capture>> captures;
        for (uint32_t i = 0; i < count; ++i) {
            captures.push_back(std::make_unique<Capture>());
            ASSERT_EQ(captures[i]->duplication.InitializeDuplication(fixture.Resources.Device.Get(), i),
                      OUTCOME_SUCCESS);
            captures[i]->duplication.GetOutputDescription(captures[i]->desc);
            captures[i]->display.InitializeResources(fixture.Resources);
        }
        TPOINTER_INFO pointer{};
        auto pass = [&](Capture& capture) {
            bool timedOut = true;
            ASSERT_EQ(capture.duplication.AcquireFrame(capture.frame, timedOut), OUTCOME_SUCCESS);
            if (timedOut) return;
            ASSERT_EQ(capture.duplication.UpdatePointer(pointer, capture.frame.FrameInfo, bounds.left, bounds.top),
                      OUTCOME_SUCCESS);
            ASSERT_EQ(capture.display.ProcessFrame(capture.frame, shared.Get(), bounds.left, bounds.top, capture.desc),
                      OUTCOME_SUCCESS);
            ASSERT_EQ(capture.duplication.ReleaseFrame(), OUTCOME_SUCCESS);
        };

        platform::sim::SimulatedDesktopRandomScript script(*fixture.desktop, seed);
        for (int step = 0; step < 100; ++step) {
            const int burst = skipping && dice(6) == 0 ? 20 + int(dice(40)) : 1;
            for (int b = 0; b < burst; ++b) script.Step();
            for (uint32_t i = 0; i < count; ++i) {
                if (!skipping || dice(2) == 0) pass(*captures[i]);
                if (HasFatalFailure()) return;
            }
        }
        for (uint32_t i = 0; i < count; ++i) pass(*captures[i]);

        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint32_t> surface = ReadTexture(shared.Get(), width, height);
        for (uint32_t i = 0; i < count; ++i) {
            platform::sim::SimulatedOutputImage image;
            ASSERT_TRUE(fixture.desktop->ReadOutputImage(i, image));
            const LONG originX = captures[i]->desc.DesktopCoordinates.left - bounds.left;
            const LONG originY = captures[i]->desc.DesktopCoordinates.top - bounds.top;
            size_t mismatches = 0;
            std::string first;
            for (uint32_t y = 0; y < image.height; ++y) {
                for (uint32_t x = 0; x < image.width; ++x) {
                    const uint32_t got = surface[size_t(originY + LONG(y)) * width + size_t(originX + LONG(x))];
                    const uint32_t want = image.pixels[size_t(y) * image.width + x];
                    if (got != want && mismatches++ == 0) {
                        first = std::to_string(x) + ", " + std::to_string(y);
                    }
                }
            }
            EXPECT_EQ(mismatches, 0u) << "output " << i << " rotation " << captures[i]->desc.Rotation << ", "
                                      << image.width << " x " << image.height << ", first at " << first;
        }

        // The record follows the output that shows the pointer.
        const POINT hotSpot = fixture.desktop->PointerHotSpot();
        int32_t showing = -1;
        for (uint32_t i = 0; i < count; ++i) {
            const RECT& r = captures[i]->desc.DesktopCoordinates;
            if (hotSpot.x >= r.left && hotSpot.x < r.right && hotSpot.y >= r.top && hotSpot.y < r.bottom) {
                showing = int32_t(i);
            }
        }
        if (pointer.Visible) {
            EXPECT_EQ(int32_t(pointer.OwnerOutput), showing);
            EXPECT_EQ(pointer.Position.x + pointer.ShapeInfo.HotSpot.x, hotSpot.x - bounds.left);
            EXPECT_EQ(pointer.Position.y + pointer.ShapeInfo.HotSpot.y, hotSpot.y - bounds.top);
        }
        delete[] pointer.ShapeBuffer;
        if (HasFailure()) return;
    }
}

}  // namespace
