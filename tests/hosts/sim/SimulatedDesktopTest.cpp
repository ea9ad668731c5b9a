// The simulated desktop as a duplication source: what its frames report and
// that replaying them reproduces the desktop, below the DXGI layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "DesktopFixture.h"
#include "RectText.h"
#include "hosts/sim/SimulatedDesktopDemo.h"
#include "SimulatedDesktopRandomScript.h"
#include "hosts/sim/SimulatedDesktopShapes.h"

using namespace duplication_tests;
using platform::HostFrame;
using platform::IHostDuplication;
using platform::sim::SimulatedOutputImage;

namespace {

const DXGI_MODE_ROTATION kRotations[] = {DXGI_MODE_ROTATION_UNSPECIFIED, DXGI_MODE_ROTATION_IDENTITY,
                                         DXGI_MODE_ROTATION_ROTATE90, DXGI_MODE_ROTATION_ROTATE180,
                                         DXGI_MODE_ROTATION_ROTATE270};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(SimulatedDesktop, FirstFrameCoversTheWholeOutputInPanelOrientation) {
    for (DXGI_MODE_ROTATION rotation : kRotations) {
        SCOPED_TRACE("rotation " + std::to_string(rotation));
        DesktopFixture fixture({MakeOutput(L"A", RECT{-40, -10, 0, 14}, rotation)});
        fixture.desktop->Paint(0, RECT{3, 2, 17, 9}, 77);
        auto duplication = fixture.Open(0);
        ASSERT_NE(duplication, nullptr);
        FrameMemory memory(*duplication);
        const bool portrait = rotation == DXGI_MODE_ROTATION_ROTATE90 || rotation == DXGI_MODE_ROTATION_ROTATE270;
        EXPECT_EQ(memory.width, portrait ? 24u : 40u);
        EXPECT_EQ(memory.height, portrait ? 40u : 24u);

        HostFrame frame;
        ASSERT_EQ(duplication->AcquireNextFrame(0, memory.Target(), frame), S_OK);
        EXPECT_EQ(frame.accumulatedFrames, 1u);
        EXPECT_NE(frame.lastPresentTime, 0);
        EXPECT_NE(frame.lastMouseUpdateTime, 0);
        EXPECT_TRUE(frame.moves.empty());
        ASSERT_EQ(frame.dirty.size(), 1u);
        EXPECT_TRUE(SameRect(frame.dirty[0], RECT{0, 0, LONG(memory.width), LONG(memory.height)}))
            << RectText(frame.dirty[0]);
        SimulatedOutputImage image;
        ASSERT_TRUE(fixture.desktop->ReadOutputImage(0, image));
        EXPECT_EQ(FrameMismatches(FramePixels(memory), memory.width, memory.height, image, rotation), 0u);
    }
}

TEST(SimulatedDesktop, OneFrameAtATimeAndTimeOutWhenIdle) {
    DesktopFixture fixture({MakeOutput(L"A", RECT{0, 0, 32, 16})});
    auto duplication = fixture.Open(0);
    FrameMemory memory(*duplication);
    HostFrame frame;
    ASSERT_EQ(duplication->AcquireNextFrame(0, memory.Target(), frame), S_OK);
    EXPECT_EQ(duplication->AcquireNextFrame(0, memory.Target(), frame), DXGI_ERROR_INVALID_CALL);
    duplication->ReleaseFrame();
    // The test clock turns every timed wait into an immediate give-up.
    EXPECT_EQ(duplication->AcquireNextFrame(500, memory.Target(), frame), DXGI_ERROR_WAIT_TIMEOUT);

    fixture.desktop->Paint(0, RECT{28, 10, 40, 30}, 5);
    ASSERT_EQ(duplication->AcquireNextFrame(500, memory.Target(), frame), S_OK);
    EXPECT_EQ(frame.lastMouseUpdateTime, 0) << "the pointer did not change";
    ASSERT_EQ(frame.dirty.size(), 1u);
    EXPECT_TRUE(SameRect(frame.dirty[0], RECT{28, 10, 32, 16})) << "clipped to the output";
}

TEST(SimulatedDesktop, UpdatesAccumulateWhileNoFrameIsAcquired) {
    DesktopFixture fixture({MakeOutput(L"A", RECT{0, 0, 64, 64})});
    auto duplication = fixture.Open(0);
    FrameMemory memory(*duplication);
    HostFrame frame;
    ASSERT_EQ(duplication->AcquireNextFrame(0, memory.Target(), frame), S_OK);
    duplication->ReleaseFrame();

    fixture.desktop->Paint(0, RECT{0, 0, 10, 10}, 1);
    fixture.desktop->Paint(0, RECT{5, 0, 15, 10}, 2);  // overlaps: merged
    fixture.desktop->Paint(0, RECT{40, 40, 50, 50}, 3);
    // A window drag: its content moves, what it covered comes back.
    fixture.desktop->Move(0, RECT{20, 20, 30, 30}, POINT{24, 26}, 4);
    ASSERT_EQ(duplication->AcquireNextFrame(0, memory.Target(), frame), S_OK);
    EXPECT_EQ(frame.accumulatedFrames, 4u);
    EXPECT_TRUE(frame.rectsCoalesced);
    ASSERT_EQ(frame.moves.size(), 1u);
    EXPECT_EQ(frame.moves[0].SourcePoint.x, 20);
    EXPECT_EQ(frame.moves[0].SourcePoint.y, 20);
    EXPECT_TRUE(SameRect(frame.moves[0].DestinationRect, RECT{24, 26, 34, 36}));
    std::vector<std::string> dirty;
    for (const RECT& r : frame.dirty) dirty.push_back(RectText(r));
    std::sort(dirty.begin(), dirty.end());
    EXPECT_EQ(dirty, (std::vector<std::string>{"(0, 0, 15, 10)", "(20, 20, 30, 26)", "(20, 26, 24, 30)",
                                               "(40, 40, 50, 50)"}));
}

// Replaying every frame over the previous ones gives the desktop, whatever
// happened between two acquisitions: the property a compositor relies on.
TEST(SimulatedDesktop, ReplayingFramesReproducesTheDesktop) {
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        uint64_t dice = seed * 7919;
        auto roll = [&dice](uint32_t bound) {
            dice = dice * 6364136223846793005ull + 1442695040888963407ull;
            return uint32_t((dice >> 33) % bound);
        };
        std::vector<platform::HostOutputDesc> outputs;
        const uint32_t count = 1 + roll(3);
        LONG left = -LONG(roll(50));
        for (uint32_t i = 0; i < count; ++i) {
            const LONG w = 8 + LONG(roll(40));
            const LONG h = 8 + LONG(roll(40));
            outputs.push_back(MakeOutput(L"out", RECT{left, -LONG(roll(20)), left + w, 0}, kRotations[roll(5)]));
            outputs.back().desktop.bottom = outputs.back().desktop.top + h;
            outputs.back().name += std::to_wstring(i);
            left += w;
        }
        DesktopFixture fixture(outputs);
        platform::sim::SimulatedDesktopRandomScript script(*fixture.desktop, seed);
        std::vector<std::unique_ptr<IHostDuplication>> duplications;
        std::vector<FrameMemory> memories;
        std::vector<std::vector<uint32_t>> mirrors;
        for (uint32_t i = 0; i < count; ++i) {
            duplications.push_back(fixture.Open(i));
            ASSERT_NE(duplications.back(), nullptr);
            memories.emplace_back(*duplications.back());
            mirrors.emplace_back(size_t(memories.back().width) * memories.back().height, 0u);
        }
        HostFrame frame;
        auto acquire = [&](uint32_t i) {
            const HRESULT hr = duplications[i]->AcquireNextFrame(0, memories[i].Target(), frame);
            if (hr == DXGI_ERROR_WAIT_TIMEOUT) return;
            ASSERT_EQ(hr, S_OK);
            ApplyFrame(mirrors[i], memories[i], frame);
            duplications[i]->ReleaseFrame();
        };
        for (int step = 0; step < 150; ++step) {
            // Bursts without any acquisition make moves pile up past what a
            // frame keeps.
            const int burst = roll(8) == 0 ? 30 + int(roll(60)) : 1;
            for (int b = 0; b < burst; ++b) script.Step();
            for (uint32_t i = 0; i < count; ++i) {
                if (roll(3) != 0) acquire(i);
            }
        }
        for (uint32_t i = 0; i < count; ++i) {
            acquire(i);
            SimulatedOutputImage image;
            ASSERT_TRUE(fixture.desktop->ReadOutputImage(i, image));
            EXPECT_EQ(FrameMismatches(mirrors[i], memories[i].width, memories[i].height, image, outputs[i].rotation),
                      0u)
                << "output " << i << " (the replayed frames)";
            EXPECT_EQ(FrameMismatches(FramePixels(memories[i]), memories[i].width, memories[i].height, image,
                                      outputs[i].rotation),
                      0u)
                << "output " << i << " (the frame memory)";
        }
        if (HasFailure()) return;
    }
}

class PointerReports : public ::testing::Test {
protected:
    PointerReports()
        : fixture({MakeOutput(L"A", RECT{-100, 0, 0, 80}), MakeOutput(L"B", RECT{0, 0, 120, 80})}),
          a(fixture.Open(0)),
          b(fixture.Open(1)),
          memoryA(*a),
          memoryB(*b) {
        fixture.desktop->MovePointer(POINT{-50, 40});
        Drain(*a, memoryA);
        Drain(*b, memoryB);
    }

    static void Drain(IHostDuplication& duplication, FrameMemory& memory) {
        HostFrame frame;
        while (duplication.AcquireNextFrame(0, memory.Target(), frame) == S_OK) duplication.ReleaseFrame();
    }

    // S_OK with the frame, or the time-out of an output that has no news.
    HRESULT Next(IHostDuplication& duplication, FrameMemory& memory) {
        const HRESULT hr = duplication.AcquireNextFrame(0, memory.Target(), frame);
        if (hr == S_OK) duplication.ReleaseFrame();
        return hr;
    }

    DesktopFixture fixture;
    std::unique_ptr<IHostDuplication> a;
    std::unique_ptr<IHostDuplication> b;
    FrameMemory memoryA;
    FrameMemory memoryB;
    HostFrame frame;
};

TEST_F(PointerReports, OnlyOutputsThePointerTouchesReportIt) {
    fixture.host->Clock().AdvanceTicks(1000);
    fixture.desktop->MovePointer(POINT{-40, 30});
    ASSERT_EQ(Next(*a, memoryA), S_OK);
    EXPECT_NE(frame.lastMouseUpdateTime, 0);
    EXPECT_TRUE(frame.pointer.Visible);
    EXPECT_EQ(frame.pointer.Position.x, 60);  // relative to A's corner; the arrow's hot spot is its corner
    EXPECT_EQ(frame.pointer.Position.y, 30);
    EXPECT_EQ(Next(*b, memoryB), DXGI_ERROR_WAIT_TIMEOUT);

    // Across to B: A reports the pointer gone, B shows it and hands out the
    // shape it has not given yet.
    fixture.desktop->MovePointer(POINT{10, 20});
    ASSERT_EQ(Next(*a, memoryA), S_OK);
    EXPECT_NE(frame.lastMouseUpdateTime, 0);
    EXPECT_FALSE(frame.pointer.Visible);
    EXPECT_FALSE(frame.shapeChanged);
    ASSERT_EQ(Next(*b, memoryB), S_OK);
    EXPECT_TRUE(frame.pointer.Visible);
    EXPECT_EQ(frame.pointer.Position.x, 10);
    EXPECT_TRUE(frame.shapeChanged);
    EXPECT_EQ(frame.shape.info.Type, UINT(DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MONOCHROME));

    fixture.desktop->ShowPointer(false);
    EXPECT_EQ(Next(*a, memoryA), DXGI_ERROR_WAIT_TIMEOUT);
    ASSERT_EQ(Next(*b, memoryB), S_OK);
    EXPECT_FALSE(frame.pointer.Visible);
    EXPECT_EQ(frame.accumulatedFrames, 0u) << "a pointer-only frame";
    EXPECT_EQ(frame.lastPresentTime, 0);
    EXPECT_TRUE(frame.dirty.empty());
}

TEST_F(PointerReports, ShapesOfEveryKindReachTheOutputShowingThePointer) {
    struct Case {
        const char* name;
        platform::HostPointerShape shape;
        UINT type;
        size_t bytes;
    } cases[] = {
        {"monochrome", platform::sim::MakeMonochromeArrow(12, 10, POINT{2, 3}),
         DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MONOCHROME, 2 * 20},
        {"colour", platform::sim::MakeColorShape(9, 7, 4, POINT{1, 1}), DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR,
         9 * 7 * 4},
        {"masked colour", platform::sim::MakeMaskedColorShape(5, 6, 8, POINT{0, 5}),
         DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MASKED_COLOR, 5 * 6 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.desktop->SetPointerShape(c.shape);
        EXPECT_EQ(Next(*b, memoryB), DXGI_ERROR_WAIT_TIMEOUT);
        ASSERT_EQ(Next(*a, memoryA), S_OK);
        EXPECT_TRUE(frame.shapeChanged);
        EXPECT_EQ(frame.shape.info.Type, c.type);
        EXPECT_EQ(frame.shape.bytes.size(), c.bytes);
        EXPECT_EQ(frame.shape.bytes, c.shape.bytes);
        // The reported position is the shape's corner, not the hot spot.
        EXPECT_EQ(frame.pointer.Position.x, 50 - c.shape.info.HotSpot.x);
        EXPECT_EQ(frame.pointer.Position.y, 40 - c.shape.info.HotSpot.y);
    }
}

TEST(SimulatedDesktop, LayoutChangesAndDesktopSwitchesLoseAccess) {
    using platform::sim::SimulatedDesktop;
    struct Case {
        const char* name;
        void (*change)(SimulatedDesktop&);
        bool newLayout;
    } cases[] = {
        {"add", [](SimulatedDesktop& d) { d.AddOutput(MakeOutput(L"C", RECT{64, 0, 96, 32})); }, true},
        {"remove", [](SimulatedDesktop& d) { d.RemoveOutput(1); }, true},
        {"resize", [](SimulatedDesktop& d) { d.ResizeOutput(0, 48, 20); }, true},
        {"rotate", [](SimulatedDesktop& d) { d.RotateOutput(0, DXGI_MODE_ROTATION_ROTATE90); }, true},
        {"desktop switch", [](SimulatedDesktop& d) { d.SwitchDesktop(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopFixture fixture({MakeOutput(L"A", RECT{-32, 0, 0, 24}), MakeOutput(L"B", RECT{0, 0, 64, 24})});
        auto first = fixture.Open(0);
        auto second = fixture.Open(1);
        FrameMemory memory(*first);
        HostFrame frame;
        ASSERT_EQ(first->AcquireNextFrame(0, memory.Target(), frame), S_OK);
        first->ReleaseFrame();
        const uint64_t generation = fixture.host->Outputs().LayoutGeneration();

        c.change(*fixture.desktop);
        EXPECT_EQ(first->AcquireNextFrame(0, memory.Target(), frame), DXGI_ERROR_ACCESS_LOST);
        FrameMemory secondMemory(*second);
        EXPECT_EQ(second->AcquireNextFrame(0, secondMemory.Target(), frame), DXGI_ERROR_ACCESS_LOST);
        EXPECT_EQ(fixture.host->Outputs().LayoutGeneration() != generation, c.newLayout);
        EXPECT_EQ(fixture.host->Outputs().Enumerate().size(), fixture.desktop->OutputCount());

        // A duplication opened afterwards works again.
        auto again = fixture.Open(0);
        ASSERT_NE(again, nullptr);
        FrameMemory againMemory(*again);
        EXPECT_EQ(again->AcquireNextFrame(0, againMemory.Target(), frame), S_OK);
    }
}

TEST(SimulatedDesktop, RotatingToPortraitSwapsTheOutputSize) {
    DesktopFixture fixture({MakeOutput(L"A", RECT{-64, 8, 0, 40})});
    fixture.desktop->RotateOutput(0, DXGI_MODE_ROTATION_ROTATE270);
    const auto outputs = fixture.host->Outputs().Enumerate();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_TRUE(SameRect(outputs[0].desktop, RECT{-64, 8, -32, 72})) << RectText(outputs[0].desktop);
    EXPECT_EQ(outputs[0].rotation, DXGI_MODE_ROTATION_ROTATE270);
    auto duplication = fixture.Open(0);
    uint32_t width = 0;
    uint32_t height = 0;
    duplication->GetFrameSize(width, height);
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 32u);
}

// Output objects of a layout that is going away still duplicate, but their
// duplications have lost access from the start. The desktop replaces its
// outputs before the host publishes the new generation, so an index past the
// outputs under a generation that still looks current is one of them too.
TEST(SimulatedDesktop, DuplicationOpenedUnderAnOldLayoutHasLostAccess) {
    const struct {
        const char* name;
        bool resized;  // else the generation is current and the index past the outputs
        uint32_t index;
    } cases[] = {{"older generation", true, 0}, {"index past the outputs", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopFixture fixture({MakeOutput(L"A", RECT{0, 0, 32, 32})});
        const uint64_t generation = fixture.host->Outputs().LayoutGeneration();
        if (c.resized) fixture.desktop->ResizeOutput(0, 40, 30);
        std::unique_ptr<IHostDuplication> duplication;
        ASSERT_EQ(fixture.host->Outputs().OpenDuplication(c.index, generation, duplication), S_OK);
        FrameMemory memory(*duplication);
        HostFrame frame;
        EXPECT_EQ(duplication->AcquireNextFrame(0, memory.Target(), frame), DXGI_ERROR_ACCESS_LOST);
    }
}

TEST(SimulatedDesktop, DuplicationFailsOnRequest) {
    for (HRESULT code : {E_ACCESSDENIED, DXGI_ERROR_UNSUPPORTED, DXGI_ERROR_SESSION_DISCONNECTED,
                         DXGI_ERROR_NOT_CURRENTLY_AVAILABLE}) {
        SCOPED_TRACE(code);
        DesktopFixture fixture({MakeOutput(L"A", RECT{0, 0, 32, 32})});
        fixture.desktop->FailDuplications(code, 2);
        std::unique_ptr<IHostDuplication> duplication;
        const uint64_t generation = fixture.host->Outputs().LayoutGeneration();
        EXPECT_EQ(fixture.host->Outputs().OpenDuplication(0, generation, duplication), code);
        EXPECT_EQ(fixture.host->Outputs().OpenDuplication(0, generation, duplication), code);
        EXPECT_EQ(duplication, nullptr);
        EXPECT_EQ(fixture.host->Outputs().OpenDuplication(0, generation, duplication), S_OK);
        EXPECT_EQ(fixture.desktop->OpenDuplicationCount(), 1u);
    }
}

TEST(SimulatedDesktop, StreamingAlwaysHasAFreshFrame) {
    DesktopFixture fixture({MakeOutput(L"A", RECT{0, 0, 160, 90}), MakeOutput(L"B", RECT{160, 0, 320, 90})});
    auto duplication = fixture.Open(0);
    FrameMemory memory(*duplication);
    std::vector<uint32_t> mirror(size_t(memory.width) * memory.height, 0);
    fixture.desktop->SetStreaming(true);
    HostFrame frame;
    bool sawMove = false;
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(duplication->AcquireNextFrame(0, memory.Target(), frame), S_OK);
        sawMove = sawMove || !frame.moves.empty();
        ApplyFrame(mirror, memory, frame);
        duplication->ReleaseFrame();
    }
    EXPECT_TRUE(sawMove);
    SimulatedOutputImage image;
    ASSERT_TRUE(fixture.desktop->ReadOutputImage(0, image));
    EXPECT_EQ(FrameMismatches(mirror, memory.width, memory.height, image, DXGI_MODE_ROTATION_IDENTITY), 0u);
}

}  // namespace

namespace {

TEST(SimulatedDesktop, TheDemoDesktopStreamsOnEveryOutputAtADisplaysRate) {
    auto host = platform::sim::InstallSimulatedHostForTest();
    platform::sim::InstallDemoDesktop(host);
    const auto outputs = host->Outputs().Enumerate();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1].rotation, DXGI_MODE_ROTATION_ROTATE90);
    const auto frameTime = std::chrono::microseconds(1'000'000 / 60 + 1);
    for (uint32_t i = 0; i < outputs.size(); ++i) {
        std::unique_ptr<IHostDuplication> duplication;
        ASSERT_EQ(host->Outputs().OpenDuplication(i, host->Outputs().LayoutGeneration(), duplication), S_OK);
        FrameMemory memory(*duplication);
        HostFrame frame;
        // The first frame is the whole output.
        ASSERT_EQ(duplication->AcquireNextFrame(0, memory.Target(), frame), S_OK) << "output " << i;
        duplication->ReleaseFrame();
        for (int f = 0; f < 3; ++f) {
            ASSERT_EQ(duplication->AcquireNextFrame(0, memory.Target(), frame), S_OK) << "output " << i;
            duplication->ReleaseFrame();
            // Nothing moves again before the next refresh.
            EXPECT_EQ(duplication->AcquireNextFrame(0, memory.Target(), frame), DXGI_ERROR_WAIT_TIMEOUT)
                << "output " << i;
            host->Clock().Advance(frameTime);
        }
        EXPECT_FALSE(frame.moves.empty()) << "the window moves on output " << i;
    }
}

}  // namespace
