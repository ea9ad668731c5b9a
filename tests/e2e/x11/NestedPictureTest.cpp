// The viewer shows itself inside its own picture. On a still desktop that
// nested picture must settle on the true recursion (not stay one change
// behind), and the viewer must then go still instead of feeding on itself.
#include "ViewerDesktop.h"

namespace x11e2e {
namespace {

// Rounding in the stretch alone stays far above this; a nested picture one
// layout behind (or black) falls well below it.
constexpr double kConverged = 35;
constexpr std::chrono::milliseconds kStill{500};

using NestedPicture = ViewerDesktop;

TEST_F(NestedPicture, SettlesOnAStillDesktopAfterEveryChange) {
    PaintWallpaper(0);
    // A pointer that shows, so that the viewer's drawings of it nest too.
    SetTwoColourPointer();
    MovePointer(1500, 600);
    ASSERT_TRUE(StartViewer({}));
    EXPECT_TRUE(ShowsStretchedWithItself(kWholeDesktop, kConverged)) << "at the start";
    EXPECT_TRUE(GoesStill(kStill)) << "at the start";

    Xrandr({"--delmonitor", "right"});
    EXPECT_TRUE(ShowsStretchedWithItself(kLeftMonitor, kConverged)) << "after the layout change";
    EXPECT_TRUE(GoesStill(kStill)) << "after the layout change";

    const uint32_t size[] = {700, 420};
    xcb_configure_window(x_, viewerWindow_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    ASSERT_EQ(ViewerWindowArea().Width(), 700);
    EXPECT_TRUE(ShowsStretchedWithItself(kLeftMonitor, kConverged)) << "after the resize";
    EXPECT_TRUE(GoesStill(kStill)) << "after the resize";

    // The pointer drawn by the viewer appears in the nested picture too.
    for (int16_t x = 100; x <= 300; x += 50) MovePointer(x, 150);
    EXPECT_TRUE(ShowsStretchedWithItself(kLeftMonitor, kConverged)) << "after the pointer stopped over the viewer";
    EXPECT_TRUE(GoesStill(kStill)) << "after the pointer stopped over the viewer";
    SaveScreenshot("nested-picture");
    EXPECT_EQ(CloseViewer(), 0) << Diagnostics();
}

}  // namespace
}  // namespace x11e2e
