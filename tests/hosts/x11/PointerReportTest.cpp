// What one output's frames report about the pointer as it moves over a
// two-output desktop and changes its shape.
#include <gtest/gtest.h>

#include "hosts/x11/X11PointerReport.h"

using platform::HostFrame;
using platform::HostPointerShape;
using platform::x11::X11PointerReport;

namespace {

HostPointerShape Shape(uint32_t size, int32_t hotX, int32_t hotY, uint8_t fill) {
    HostPointerShape shape;
    shape.info.Type = DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR;
    shape.info.Width = shape.info.Height = size;
    shape.info.Pitch = size * 4;
    shape.info.HotSpot = POINT{hotX, hotY};
    shape.bytes.assign(size_t{size} * size * 4, fill);
    return shape;
}

struct Step {
    const char* label;
    int32_t x, y;
    int shape;  // index into the shapes, -1: unknown
    uint64_t serial;
    bool forced;
    // expected
    bool update;
    bool visible;
    LONG px, py;
    bool shapeDelivered;
};

TEST(PointerReport, ReportsOnlyWhatChangedForItsOutput) {
    const HostPointerShape shapes[] = {Shape(16, 2, 3, 0x11), Shape(24, 10, 10, 0x22)};
    // The right-hand output of a 1280 + 1280 desktop.
    X11PointerReport report(RECT{1280, 0, 2560, 800});
    const Step steps[] = {
        {"first frame, pointer elsewhere", 100, 100, 0, 1, true, true, false, 0, 0, false},
        {"moving elsewhere says nothing", 200, 100, 0, 1, false, false, false, 0, 0, false},
        {"entering: visible, shape's top-left, with the shape", 1300, 50, 0, 1, false, true, true, 18, 47, true},
        {"standing still says nothing", 1300, 50, 0, 1, false, false, false, 0, 0, false},
        {"a move inside", 1400, 60, 0, 1, false, true, true, 118, 57, false},
        {"a new shape in place", 1400, 60, 1, 2, false, true, true, 110, 50, true},
        {"leaving: one report of invisibility", 500, 60, 1, 2, false, true, false, 0, 0, false},
        {"shape changes elsewhere are kept back", 600, 60, 0, 3, false, false, false, 0, 0, false},
        {"and delivered on coming back", 1280, 0, 0, 3, false, true, true, -2, -3, true},
        {"the last pixel column still counts as inside", 2559, 799, 0, 3, false, true, true, 1277, 796, false},
        {"unknown shape: not shown", 1500, 100, -1, 3, false, true, false, 0, 0, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        HostFrame frame;
        report.Update(step.x, step.y, step.shape < 0 ? nullptr : &shapes[step.shape], step.serial, 1234, step.forced,
                      frame);
        EXPECT_EQ(frame.lastMouseUpdateTime != 0, step.update);
        if (!step.update) continue;
        EXPECT_EQ(frame.lastMouseUpdateTime, 1234);
        EXPECT_EQ(frame.pointer.Visible != FALSE, step.visible);
        if (step.visible) {
            EXPECT_EQ(frame.pointer.Position.x, step.px);
            EXPECT_EQ(frame.pointer.Position.y, step.py);
        }
        EXPECT_EQ(frame.shapeChanged, step.shapeDelivered);
        if (step.shapeDelivered) {
            EXPECT_EQ(frame.shape.info.Width, shapes[step.shape].info.Width);
            EXPECT_EQ(frame.shape.bytes, shapes[step.shape].bytes);
        }
    }
}

}  // namespace
