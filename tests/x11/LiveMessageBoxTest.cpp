// Message boxes on a live desktop: a readable box that a person closes, and
// standard error where no box can be shown.
#include <thread>

#include <windows.h>

#include "LiveDesktop.h"
#include "hosts/x11/X11MessageBox.h"

namespace x11test {
namespace {

using LiveMessageBox = LiveDesktop;

TEST_F(LiveMessageBox, ShowsABoxUntilItsButtonIsPressed) {
    if (!ProgramOnPath("xmessage") || !ProgramOnPath("xdotool")) GTEST_SKIP() << "xmessage or xdotool missing";
    int answer = 0;
    testing::internal::CaptureStderr();
    // A text that looks like options must still be shown as text.
    std::thread box([&] { answer = host_->MessageBoxes().Show(L"-geometry 1x1 Failed to present", L"Skyrift box", MB_OK); });
    // Return presses the default button. (xdotool's own status is no use
    // here: it also fails to send to a focus window Xvfb reports wrongly.)
    RunTool(server_->Display(), {"xdotool", "search", "--sync", "--name", "^Skyrift box$", "key", "--window", "%1",
                                 "Return"});
    box.join();
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(written.find("Skyrift box:"), std::string::npos) << "shown as a box, not written out: " << written;
}

TEST(MessageBoxWithoutDisplay, FallsBackToStandardError) {
    testing::internal::CaptureStderr();
    const int answer = platform::x11::ShowMessageBox(":987654", L"Failed to present", L"Error", MB_OK);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_NE(written.find("Error: Failed to present"), std::string::npos) << written;
}

}  // namespace
}  // namespace x11test
