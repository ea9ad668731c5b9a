// The viewer's window shows the captured part of the desktop stretched over
// it, and keeps up when the desktop changes.
#include <cstdlib>

#include "ViewerDesktop.h"

namespace x11e2e {
namespace {

struct MirrorCase {
    const char* name;
    std::vector<std::string> arguments;
    Area shown;
    std::vector<std::string> serverArguments;
};

// Failure messages name the case rather than dumping its bytes.
void PrintTo(const MirrorCase& c, std::ostream* out) { *out << c.name; }

class Mirror : public ViewerDesktop, public ::testing::WithParamInterface<MirrorCase> {
protected:
    std::vector<std::string> ServerArguments() const override { return GetParam().serverArguments; }

    bool ServerHasSharedMemory() {
        const char name[] = "MIT-SHM";
        xcb_query_extension_reply_t* reply =
            xcb_query_extension_reply(x_, xcb_query_extension(x_, sizeof name - 1, name), nullptr);
        const bool present = reply != nullptr && reply->present != 0;
        std::free(reply);
        return present;
    }
};

TEST_P(Mirror, ShowsTheDesktopStretchedAndFollowsItsChanges) {
    const bool withoutSharedMemory = !GetParam().serverArguments.empty();
    ASSERT_EQ(ServerHasSharedMemory(), !withoutSharedMemory);
    PaintWallpaper(0);
    ASSERT_TRUE(StartViewer(GetParam().arguments));
    EXPECT_TRUE(ShowsStretched(GetParam().shown));
    // Every block changes colour.
    PaintWallpaper(1);
    EXPECT_TRUE(ShowsStretched(GetParam().shown));
    SaveScreenshot(std::string("mirror-") + GetParam().name);
    EXPECT_EQ(CloseViewer(), 0) << Diagnostics();
}

using ResizedViewer = ViewerDesktop;

TEST_F(ResizedViewer, ShowsTheDesktopStretchedOverItsNewSize) {
    PaintWallpaper(0);
    ASSERT_TRUE(StartViewer({}));
    ASSERT_TRUE(ShowsStretched(kWholeDesktop));
    // As a window manager resizes it: larger, then smaller than at the start,
    // on an otherwise still desktop: the resized window itself is the change
    // that must reach the mirror.
    for (const auto& [width, height] : {std::pair<uint32_t, uint32_t>{900, 500}, {320, 200}}) {
        const uint32_t size[] = {width, height};
        xcb_configure_window(x_, viewerWindow_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        ASSERT_EQ(ViewerWindowArea().Width(), int32_t(width));
        EXPECT_TRUE(ShowsStretched(kWholeDesktop)) << width << " x " << height;
    }
    EXPECT_EQ(CloseViewer(), 0) << Diagnostics();
}

const std::vector<std::string> kNoSharedMemory = {"-extension", "MIT-SHM"};

INSTANTIATE_TEST_SUITE_P(
    Outputs, Mirror,
    ::testing::Values(MirrorCase{"AllOutputs", {}, kWholeDesktop, {}},
                      // The monitor the window is not on.
                      MirrorCase{"OutputOne", {"/output", "1"}, kRightMonitor, {}},
                      // The window's own monitor, which the viewer sees itself on.
                      MirrorCase{"OutputZero", {"-OUTPUT", "0"}, kLeftMonitor, {}},
                      MirrorCase{"AllOutputsWithoutSharedMemory", {"/output", "all"}, kWholeDesktop,
                                 kNoSharedMemory},
                      MirrorCase{"OutputOneWithoutSharedMemory", {"/output", "1"}, kRightMonitor,
                                 kNoSharedMemory}),
    [](const ::testing::TestParamInfo<MirrorCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace x11e2e
