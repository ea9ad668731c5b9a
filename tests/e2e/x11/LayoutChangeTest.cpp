// A monitor added or removed while the viewer runs: it rebuilds and shows
// the new layout.
#include "ViewerDesktop.h"

namespace x11e2e {
namespace {

using LayoutChange = ViewerDesktop;

TEST_F(LayoutChange, RemovedAndAddedMonitorsChangeWhatIsShown) {
    PaintWallpaper(0);
    ASSERT_TRUE(StartViewer({}));
    ASSERT_TRUE(ShowsStretched(kWholeDesktop));
    Xrandr({"--delmonitor", "right"});
    EXPECT_TRUE(ShowsStretched(kLeftMonitor));
    Xrandr({"--setmonitor", "right", "1024/270x768/203+1024+0", "none"});
    EXPECT_TRUE(ShowsStretched(kWholeDesktop));
    EXPECT_EQ(CloseViewer(), 0) << Diagnostics();
}

TEST_F(LayoutChange, SingleOutputShowsTheMonitorNumberedSoAfterTheChange) {
    PaintWallpaper(0);
    ASSERT_TRUE(StartViewer({"/output", "1"}));
    ASSERT_TRUE(ShowsStretched(kRightMonitor));
    // A narrower monitor over the right half of "right" takes its place as
    // output 1. Added first, so that there is an output 1 all the time.
    Xrandr({"--setmonitor", "narrow", "512/135x768/203+1536+0", "none"});
    Xrandr({"--delmonitor", "right"});
    EXPECT_TRUE(ShowsStretched(Area{1536, 0, 2048, 768}));
    EXPECT_EQ(CloseViewer(), 0) << Diagnostics();
}

}  // namespace
}  // namespace x11e2e
