// How the program ends: on a message box (shown, waited for, exit code 0
// once closed), and at once with exit code 1 when its display cannot be
// opened (0 when it was only asked for its usage, which standard error then
// shows).
#include <thread>

#include "FakeXServer.h"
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

class WindowDestroyed : public ViewerDesktop {};

// What a "force close" by another client does: no close request, the window
// is simply gone. The program ends as if it had been closed.
TEST_F(WindowDestroyed, ByAnotherClientTheProgramEndsWithCodeZero) {
    ASSERT_TRUE(StartViewer({}));
    xcb_destroy_window(x_, viewerWindow_);
    xcb_flush(x_);
    EXPECT_EQ(viewer_->WaitForExit(kDeadline), 0) << Diagnostics();
}

struct UnreachableCase {
    const char* name;
    const char* display;
    std::vector<std::string> arguments;
    int exitCode;
    const char* said;  // a part of what standard error must say
};

void PrintTo(const UnreachableCase& c, std::ostream* out) { *out << c.name; }

class UnreachableDisplay : public ::testing::TestWithParam<UnreachableCase> {};

TEST_P(UnreachableDisplay, SaysWhyOnStandardErrorAndEnds) {
    ViewerProcess viewer(GetParam().display, GetParam().arguments);
    ASSERT_TRUE(viewer.Started());
    // Ended rather than running on something else; the time it takes is the
    // benchmark's business.
    EXPECT_EQ(viewer.WaitForExit(std::chrono::seconds(20)), GetParam().exitCode) << viewer.Output();
    EXPECT_NE(viewer.Output().find(GetParam().said), std::string::npos) << viewer.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Displays, UnreachableDisplay,
    ::testing::Values(UnreachableCase{"NoServer", ":60999", {}, 1, "\":60999\": no X server"},
                      UnreachableCase{"Garbage", "not a display", {}, 1,
                                      "\"not a display\": this is no valid display name"},
                      UnreachableCase{"NoneNamed", "", {}, 1, "no X display is named"},
                      UnreachableCase{"HelpWithoutServer", ":60999", {"/?"}, 0, "  /output [all | n]\t\t"},
                      UnreachableCase{"HelpWithoutDisplay", "", {"--help"}, 0, "/?\t\t\tto display this help"},
                      UnreachableCase{"OptionWithoutValue", "", {"/output"}, 0, "The following optional"}),
    [](const ::testing::TestParamInfo<UnreachableCase>& info) { return std::string(info.param.name); });

struct HostileCase {
    const char* name;
    const char* program;
    std::vector<uint8_t> answer;  // to the set-up request
    const char* said;             // after "the X server at <display> "
    std::chrono::milliseconds bound;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileServer : public ::testing::TestWithParam<HostileCase> {};

// A server that lies about its set-up or never answers: the program says so
// and ends with 1, as for a display that cannot be reached, within the
// five seconds it gives a server to answer.
TEST_P(HostileServer, SaysWhatTheServerDidAndEndsWithCodeOne) {
    x11test::FakeXServer server(GetParam().answer);
    ASSERT_TRUE(server.Running());
    ViewerProcess viewer({{"DISPLAY", server.Display()}, {"WAYLAND_DISPLAY", std::nullopt}, {"SKYRIFT_HOST", std::nullopt}},
                         {}, GetParam().program);
    ASSERT_TRUE(viewer.Started());
    EXPECT_EQ(viewer.WaitForExit(GetParam().bound), 1) << viewer.Output();
    const std::string said = "the X server at " + server.Display() + " " + GetParam().said;
    EXPECT_NE(viewer.Output().find(said), std::string::npos) << viewer.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, HostileServer,
    ::testing::Values(
        HostileCase{"MalformedSetUp", ViewerProcess::kWindowViewerPath, x11test::SetupBytes({.visualCount = 500}),
                    "sent a malformed connection set-up", std::chrono::seconds(3)},
        HostileCase{"MalformedSetUpFormViewer", ViewerProcess::kFormViewerPath,
                    x11test::SetupBytes({.screenCount = 3}), "sent a malformed connection set-up",
                    std::chrono::seconds(3)},
        HostileCase{"Silent", ViewerProcess::kWindowViewerPath, {}, "did not answer within 5 s",
                    std::chrono::seconds(8)}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

struct SwitchCase {
    const char* variable;
    const char* accepted;  // as the warning lists them
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.variable; }

class UnknownSwitchValue : public ::testing::TestWithParam<SwitchCase> {};

// Every environment switch says an unknown value the same way, once, and
// the program goes on as without it (here on the simulated desktop).
TEST_P(UnknownSwitchValue, GetsTheOneWarningThatNamesTheAcceptedValues) {
    const std::string variable = GetParam().variable;
    ViewerProcess::Environment environment{{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt},
                                           {"SKYRIFT_HOST", "sim"}, {"SKYRIFT_TRACE", std::nullopt},
                                           {"SKYRIFT_RASTER", std::nullopt}};
    for (auto& [name, value] : environment) {
        if (name == variable) value = "garbage";
    }
    ViewerProcess viewer(environment, {});
    ASSERT_TRUE(viewer.Started());
    const std::string line =
        variable + ": \"garbage\" is not one of " + GetParam().accepted + "; going on as without it\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (viewer.Output().find(line) == std::string::npos && viewer.Running() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(viewer.Output().find(line), std::string::npos) << viewer.Output();
    EXPECT_EQ(viewer.Output().find(line), viewer.Output().rfind(line)) << viewer.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Switches, UnknownSwitchValue,
    ::testing::Values(SwitchCase{"SKYRIFT_HOST", "\"wayland\", \"screencopy\", \"portal\", \"x11\", \"sim\""},
                      SwitchCase{"SKYRIFT_TRACE", "\"d3d11\", \"dxgi\", \"x11\""},
                      SwitchCase{"SKYRIFT_RASTER", "\"reference\""}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.variable); });

}  // namespace
}  // namespace x11e2e
