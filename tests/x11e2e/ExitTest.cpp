// Programs that end on a message box: the box is shown, the program waits
// for it, and ends with exit code 0 once it is closed.
#include "ViewerDesktop.h"

namespace x11e2e {
namespace {

struct BoxCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* boxTitle;
    bool viewerWindowShown;
};

// Failure messages name the case rather than dumping its bytes.
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxEnding : public ViewerDesktop, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxEnding, EndsWithCodeZeroOnceTheBoxIsClosed) {
    if (!x11test::ProgramOnPath("xmessage")) GTEST_SKIP() << "xmessage is not installed";
    viewer_ = std::make_unique<ViewerProcess>(server_->Display(), GetParam().arguments);
    ASSERT_TRUE(viewer_->Started());
    const std::optional<xcb_window_t> box = WaitForWindow(GetParam().boxTitle);
    ASSERT_TRUE(box) << Diagnostics();
    EXPECT_EQ(HasWindow(kViewerTitle), GetParam().viewerWindowShown);
    EXPECT_TRUE(viewer_->Running()) << "the program did not wait for its box";
    RequestClose(*box);
    EXPECT_EQ(viewer_->WaitForExit(kDeadline), 0) << Diagnostics();
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxEnding,
    ::testing::Values(BoxCase{"Usage", {"/?"}, "Proper usage", false},
                      // Only outputs 0 and 1 exist.
                      BoxCase{"MissingOutput", {"/output", "7"}, "Error", true}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace x11e2e
