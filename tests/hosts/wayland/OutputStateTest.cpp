// What the compositor says about an output, as an output of the adapter.
#include <gtest/gtest.h>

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
        const HostOutputDesc desc = DescribeOutput(state);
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

}  // namespace
}  // namespace platform::wayland
