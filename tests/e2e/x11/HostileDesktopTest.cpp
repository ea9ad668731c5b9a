// Desktops that make capture hard: a storm of layout changes, a server
// without DAMAGE. Each time the viewer ends up showing the desktop stretched
// over its window.
#include "ViewerDesktop.h"

namespace x11e2e {
namespace {

using HostileDesktop = ViewerDesktop;

TEST_F(HostileDesktop, AStormOfLayoutChangesEndsInTheRightPicture) {
    PaintWallpaper(0);
    ASSERT_TRUE(StartViewer({}));
    ASSERT_TRUE(ShowsStretched(kWholeDesktop));
    for (int change = 0; change < 50; ++change) {
        Xrandr({"--delmonitor", "right"});
        Xrandr({"--setmonitor", "right", "1024/270x768/203+1024+0", "none"});
    }
    PaintWallpaper(1);
    EXPECT_TRUE(ShowsStretched(kWholeDesktop));
    EXPECT_EQ(CloseViewer(), 0) << Diagnostics();
}

class WithoutDamage : public ViewerDesktop {
protected:
    std::vector<std::string> ServerArguments() const override { return {"-extension", "DAMAGE"}; }
};

TEST_F(WithoutDamage, TheDesktopIsStillShownAndFollowed) {
    PaintWallpaper(0);
    ASSERT_TRUE(StartViewer({}));
    EXPECT_TRUE(ShowsStretched(kWholeDesktop));
    PaintWallpaper(1);
    EXPECT_TRUE(ShowsStretched(kWholeDesktop));
    EXPECT_EQ(CloseViewer(), 0) << Diagnostics();
}

}  // namespace
}  // namespace x11e2e
