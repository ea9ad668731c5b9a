// Which outputs a set of X monitors becomes, and in which order.
#include <gtest/gtest.h>

#include "hosts/x11/X11MonitorLayout.h"

using platform::HostOutputDesc;
using platform::x11::ArrangeMonitors;
using platform::x11::X11Monitor;

namespace {

struct Expected {
    std::wstring name;
    RECT desktop;
};

struct LayoutCase {
    const char* label;
    std::vector<X11Monitor> monitors;
    uint32_t screenWidth;
    uint32_t screenHeight;
    std::vector<Expected> outputs;
};

X11Monitor Monitor(const wchar_t* name, int32_t x, int32_t y, uint32_t w, uint32_t h, bool primary = false) {
    X11Monitor monitor;
    monitor.name = name;
    monitor.x = x;
    monitor.y = y;
    monitor.width = w;
    monitor.height = h;
    monitor.primary = primary;
    return monitor;
}

TEST(MonitorLayout, OrdersClipsAndFallsBackToTheScreen) {
    const std::vector<LayoutCase> cases = {
        {"primary first, then left to right",
         {Monitor(L"C", 2560, 0, 1280, 1024), Monitor(L"A", 0, 0, 1280, 1024), Monitor(L"B", 1280, 0, 1280, 1024, true)},
         3840, 1024,
         {{L"B", {1280, 0, 2560, 1024}}, {L"A", {0, 0, 1280, 1024}}, {L"C", {2560, 0, 3840, 1024}}}},
        {"same column: top before bottom",
         {Monitor(L"low", 0, 600, 800, 600), Monitor(L"high", 0, 0, 800, 600)},
         800, 1200,
         {{L"high", {0, 0, 800, 600}}, {L"low", {0, 600, 800, 1200}}}},
        {"a monitor left behind by a screen shrink is clipped or dropped",
         {Monitor(L"kept", 0, 0, 1280, 800), Monitor(L"cut", 1000, 0, 1280, 800), Monitor(L"gone", 1280, 0, 640, 800)},
         1280, 800,
         {{L"kept", {0, 0, 1280, 800}}, {L"cut", {1000, 0, 1280, 800}}}},
        {"negative origin is clipped to the screen",
         {Monitor(L"m", -100, -50, 400, 300)}, 1000, 1000, {{L"m", {0, 0, 300, 250}}}},
        {"no monitors: the whole screen", {}, 1024, 768, {{L"screen", {0, 0, 1024, 768}}}},
        {"every monitor off the screen: the whole screen",
         {Monitor(L"far", 5000, 0, 100, 100)}, 640, 480, {{L"screen", {0, 0, 640, 480}}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<HostOutputDesc> outputs = ArrangeMonitors(c.monitors, c.screenWidth, c.screenHeight);
        ASSERT_EQ(outputs.size(), c.outputs.size());
        for (size_t i = 0; i < outputs.size(); ++i) {
            EXPECT_EQ(outputs[i].name, c.outputs[i].name) << "output " << i;
            EXPECT_EQ(outputs[i].desktop.left, c.outputs[i].desktop.left) << "output " << i;
            EXPECT_EQ(outputs[i].desktop.top, c.outputs[i].desktop.top) << "output " << i;
            EXPECT_EQ(outputs[i].desktop.right, c.outputs[i].desktop.right) << "output " << i;
            EXPECT_EQ(outputs[i].desktop.bottom, c.outputs[i].desktop.bottom) << "output " << i;
            EXPECT_EQ(outputs[i].rotation, DXGI_MODE_ROTATION_IDENTITY);
            EXPECT_TRUE(outputs[i].attachedToDesktop);
        }
    }
}

TEST(MonitorLayout, UnknownRefreshRateBecomesSixtyHertz) {
    X11Monitor measured = Monitor(L"a", 0, 0, 100, 100);
    measured.refreshHz = 75;
    const auto outputs = ArrangeMonitors({measured, Monitor(L"b", 100, 0, 100, 100)}, 200, 100);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].refreshHz, 75u);
    EXPECT_EQ(outputs[1].refreshHz, 60u);
}

}  // namespace
