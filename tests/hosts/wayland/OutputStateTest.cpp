// What the compositor says about an output, as an output of the adapter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/wayland/WaylandOutputState.h"

namespace platform::wayland {
namespace {

TEST(WaylandOutputState, TransformsBecomeRotationsAndTurnTheDesktopSize) {
    struct Case {
        int32_t transform;
        DXGI_MODE_ROTATION rotation;
        bool flipped;
        LONG width;
        LONG height;
    };
    // wl_output.transform: normal, 90, 180, 270, then the same flipped.
    const Case cases[] = {
        {0, DXGI_MODE_ROTATION_IDENTITY, false, 1920, 1080}, {1, DXGI_MODE_ROTATION_ROTATE90, false, 1080, 1920},
        {2, DXGI_MODE_ROTATION_ROTATE180, false, 1920, 1080}, {3, DXGI_MODE_ROTATION_ROTATE270, false, 1080, 1920},
        {4, DXGI_MODE_ROTATION_IDENTITY, true, 1920, 1080},  {5, DXGI_MODE_ROTATION_ROTATE90, true, 1080, 1920},
        {7, DXGI_MODE_ROTATION_ROTATE270, true, 1080, 1920},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transform);
        WaylandOutputState state;
        state.name = "HEADLESS-1";
        state.x = 100;
        state.y = -50;
        state.modeWidth = 1920;
        state.modeHeight = 1080;
        state.refreshMilliHz = 59'940;
        state.transform = c.transform;
        const HostOutputDesc desc = DescribeOutput(state, toolkit::DesktopDensity{});
        EXPECT_EQ(desc.rotation, c.rotation);
        EXPECT_EQ(TransformIsFlipped(c.transform), c.flipped);
        EXPECT_EQ(desc.desktop.left, 100);
        EXPECT_EQ(desc.desktop.top, -50);
        EXPECT_EQ(desc.desktop.right - desc.desktop.left, c.width);
        EXPECT_EQ(desc.desktop.bottom - desc.desktop.top, c.height);
        EXPECT_EQ(desc.refreshHz, 60u);
        EXPECT_EQ(desc.name, L"HEADLESS-1");
    }
}

TEST(WaylandOutputState, OutputsAreNumberedLeftToRightThenTopToBottom) {
    WaylandOutputState left{"B", 0, 0, 800, 600, 60000, 0};
    WaylandOutputState right{"A", 800, 0, 800, 600, 60000, 0};
    WaylandOutputState below{"C", 0, 600, 800, 600, 60000, 0};
    EXPECT_TRUE(OutputComesBefore(left, right));
    EXPECT_TRUE(OutputComesBefore(left, below));
    EXPECT_TRUE(OutputComesBefore(below, right));
    EXPECT_FALSE(OutputComesBefore(right, left));
}

// One output of a table case: the mode, wl_output.scale, the xdg-output
// place and size (a size of 0: no xdg-output), the transform.
struct Placed {
    int32_t x, y, modeWidth, modeHeight, scale, logicalWidth, logicalHeight, transform;
    RECT desktop;     // expected, in composed pixels
    uint32_t frameWidth, frameHeight;  // expected, the output's own orientation
};

WaylandOutputState StateOf(const Placed& placed, size_t index) {
    WaylandOutputState state;
    state.name = "OUT-" + std::to_string(index);
    state.x = placed.x;
    state.y = placed.y;
    state.modeWidth = placed.modeWidth;
    state.modeHeight = placed.modeHeight;
    state.scale = placed.scale;
    state.logicalWidth = placed.logicalWidth;
    state.logicalHeight = placed.logicalHeight;
    state.transform = placed.transform;
    return state;
}

// Desktops as a compositor lays them out (positions and sizes as sway reports
// them): composed at the densest output's pixels, every output where the user
// put it, none overlapping, neighbours still touching.
TEST(WaylandOutputState, MixedScalesComposeAtTheDensestOutputsPixels) {
    struct Case {
        const char* name;
        std::vector<Placed> outputs;
    };
    const Case cases[] = {
        {"equal scales keep their mode pixels",
         {{0, 0, 1920, 1080, 1, 1920, 1080, 0, {0, 0, 1920, 1080}, 1920, 1080},
          {1920, 0, 1280, 1024, 1, 1280, 1024, 0, {1920, 0, 3200, 1024}, 1280, 1024}}},
        {"two panels at scale 2 keep their mode pixels",
         {{0, 0, 2560, 1440, 2, 1280, 720, 0, {0, 0, 2560, 1440}, 2560, 1440},
          {1280, 0, 2560, 1440, 2, 1280, 720, 0, {2560, 0, 5120, 1440}, 2560, 1440}}},
        {"scale 1 beside a panel at scale 2 on its right",
         {{0, 0, 1920, 1080, 1, 1920, 1080, 0, {0, 0, 3840, 2160}, 3840, 2160},
          {1920, 0, 2560, 1440, 2, 1280, 720, 0, {3840, 0, 6400, 1440}, 2560, 1440}}},
        {"a panel at scale 2 with a monitor at scale 1 on its right",
         {{0, 0, 2560, 1440, 2, 1280, 720, 0, {0, 0, 2560, 1440}, 2560, 1440},
          {1280, 0, 1920, 1080, 1, 1920, 1080, 0, {2560, 0, 6400, 2160}, 3840, 2160}}},
        {"a fractional 1.5 from the xdg-output size (sway's 1706 units)",
         {{0, 0, 2560, 1440, 2, 1706, 960, 0, {0, 0, 2560, 1440}, 2560, 1440},
          {1706, 0, 1920, 1080, 1, 1920, 1080, 0, {2560, 0, 5441, 1620}, 2881, 1620}}},
        {"a gap of one unit stays a gap",
         {{0, 0, 2560, 1440, 2, 1706, 960, 0, {0, 0, 2560, 1440}, 2560, 1440},
          {1707, 0, 1920, 1080, 1, 1920, 1080, 0, {2562, 0, 5443, 1620}, 2881, 1620}}},
        {"a panel at scale 2 turned a quarter, a monitor at scale 1 beside it",
         {{0, 0, 2560, 1440, 2, 720, 1280, 1, {0, 0, 1440, 2560}, 2560, 1440},
          {720, 0, 1920, 1080, 1, 1920, 1080, 0, {1440, 0, 5280, 2160}, 3840, 2160}}},
        {"a monitor at scale 1 turned a quarter beside a panel at scale 2",
         {{0, 0, 2560, 1440, 2, 1280, 720, 0, {0, 0, 2560, 1440}, 2560, 1440},
          {1280, 0, 1920, 1080, 1, 1080, 1920, 3, {2560, 0, 4720, 3840}, 3840, 2160}}},
        {"stacked: a panel at scale 2 above a monitor at scale 1",
         {{0, 0, 2560, 1440, 2, 1280, 720, 0, {0, 0, 2560, 1440}, 2560, 1440},
          {0, 720, 1920, 1080, 1, 1920, 1080, 0, {0, 1440, 3840, 3600}, 3840, 3600 - 1440}}},
        {"without xdg-output the whole scale divides the mode",
         {{0, 0, 2560, 1440, 2, 0, 0, 0, {0, 0, 2560, 1440}, 2560, 1440},
          {1280, 0, 1920, 1080, 1, 0, 0, 0, {2560, 0, 6400, 2160}, 3840, 2160}}},
        {"a logical size no scale explains is not believed",
         {{0, 0, 2560, 1440, 2, 1, 1, 0, {0, 0, 2560, 1440}, 2560, 1440},
          {1280, 0, 1920, 1080, 1, 1920, 1080, 0, {2560, 0, 6400, 2160}, 3840, 2160}}},
        {"a monitor left of the origin",
         {{-1920, 0, 1920, 1080, 1, 1920, 1080, 0, {-3840, 0, 0, 2160}, 3840, 2160},
          {0, 0, 2560, 1440, 2, 1280, 720, 0, {0, 0, 2560, 1440}, 2560, 1440}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WaylandOutputState> states;
        for (size_t i = 0; i < c.outputs.size(); ++i) states.push_back(StateOf(c.outputs[i], i));
        const std::vector<HostOutputDesc> descs = DescribeDesktop(states);
        ASSERT_EQ(descs.size(), c.outputs.size());
        for (size_t i = 0; i < descs.size(); ++i) {
            SCOPED_TRACE(i);
            const RECT& got = descs[i].desktop;
            const RECT& want = c.outputs[i].desktop;
            EXPECT_EQ(got.left, want.left);
            EXPECT_EQ(got.top, want.top);
            EXPECT_EQ(got.right, want.right);
            EXPECT_EQ(got.bottom, want.bottom);
            EXPECT_EQ(descs[i].rotation, RotationOf(c.outputs[i].transform));
            uint32_t width = 0;
            uint32_t height = 0;
            FrameSizeOf(descs[i], width, height);
            EXPECT_EQ(width, c.outputs[i].frameWidth);
            EXPECT_EQ(height, c.outputs[i].frameHeight);
        }
    }
}

TEST(WaylandOutputState, AnOutputDescribingNothingUsableLeavesTheDensityAtOne) {
    WaylandOutputState bare;
    bare.modeWidth = 1024;
    bare.modeHeight = 768;
    bare.logicalWidth = 0;
    const toolkit::DesktopDensity density = DensityOf(bare);
    EXPECT_DOUBLE_EQ(density.x, 1.0);
    EXPECT_DOUBLE_EQ(density.y, 1.0);
    WaylandOutputState empty;
    const toolkit::DesktopDensity none = DensityOf(empty);
    EXPECT_DOUBLE_EQ(none.x, 1.0);
    const toolkit::DesktopDensity densest = toolkit::DensestOf(std::vector<toolkit::DesktopDensity>{});
    EXPECT_DOUBLE_EQ(densest.x, 1.0);
    EXPECT_DOUBLE_EQ(densest.y, 1.0);
}

}  // namespace
}  // namespace platform::wayland
