// Message boxes on a live desktop: a readable box that a person closes, shown
// by the desktop's dialog tool or by xmessage, without a word on standard
// error; the next program when one cannot show it; and standard error where
// no box can be shown.
#include <thread>

#include <windows.h>

#include "LiveDesktop.h"
#include "hosts/x11/X11MessageBox.h"

namespace x11test {
namespace {

using platform::toolkit::DialogCommand;

struct BoxCase {
    const char* name;
    const char* program;  // the one that must show the box
    bool othersFirst;     // a missing program and one that fails are tried before it
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class LiveMessageBox : public LiveDesktop, public testing::WithParamInterface<BoxCase> {};

TEST_P(LiveMessageBox, ShowsABoxUntilItsButtonIsPressed) {
    const BoxCase& param = GetParam();
    if (!ProgramOnPath(param.program) || !ProgramOnPath("xdotool")) {
        GTEST_SKIP() << param.program << " or xdotool missing";
    }
    platform::toolkit::DialogRequest request;
    request.displayName = server_->Display();
    // A text that looks like options must still be shown as text.
    request.text = L"-geometry 1x1 Failed to present\n\rsecond line";
    request.caption = L"Skyrift box";
    std::vector<DialogCommand> commands;
    if (param.othersFirst) {
        commands.push_back(DialogCommand{{"skyrift-no-such-dialog"}, {}, {}, {0}});
        commands.push_back(DialogCommand{{"false"}, {}, {}, {0}});
    }
    for (DialogCommand& command : platform::toolkit::DialogCommands(request)) {
        if (command.arguments.front() == param.program) commands.push_back(std::move(command));
    }
    int answer = 0;
    testing::internal::CaptureStderr();
    std::thread box([&] { answer = platform::x11::ShowMessageBox(server_->Display(), request.text, request.caption, commands); });
    // Return presses the default button: typed as a person would (toolkits
    // ignore keys sent to a window), into the box once it has the focus.
    // (xdotool's own status is no use here: it also fails to send to a focus
    // window Xvfb reports wrongly.)
    RunTool(server_->Display(), {"xdotool", "search", "--sync", "--name", "^Skyrift box$", "windowfocus", "--sync",
                                 "%1", "key", "Return"});
    box.join();
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(written, "") << "shown as a box, with nothing on standard error";
}

INSTANTIATE_TEST_SUITE_P(Programs, LiveMessageBox,
                         testing::Values(BoxCase{"Xmessage", "xmessage", false},
                                         BoxCase{"XmessageAfterOthers", "xmessage", true},
                                         BoxCase{"Zenity", "zenity", false}),
                         [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST(MessageBoxWithoutDisplay, FallsBackToStandardError) {
    testing::internal::CaptureStderr();
    const int answer = platform::x11::ShowMessageBox(":987654", L"Failed to present", L"Error", MB_OK);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_NE(written.find("Error: Failed to present"), std::string::npos) << written;
}

}  // namespace
}  // namespace x11test
