// The one rule both programs choose their host by: $SKYRIFT_HOST, what the
// program can use, and whether the X display can be reached; never the
// simulated desktop unless asked for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FakeXServer.h"
#include "ScopedVariable.h"
#include "XvfbServer.h"
#include "hosts/HostChoice.h"

namespace x11test {
namespace {

using platform::HostKind;

TEST(HostChoice, TheOverrideTheProgramsKindsAndTheDisplayDecide) {
    if (!ProgramOnPath("Xvfb")) GTEST_SKIP() << "no Xvfb";
    XvfbServer server("320x200x24");
    ASSERT_TRUE(server.Running());
    // The X11 side of the rule, wherever the tests run.
    const ScopedVariable noWayland("WAYLAND_DISPLAY", std::nullopt);

    const std::vector<HostKind> any(std::begin(platform::kAnyHostKind), std::end(platform::kAnyHostKind));
    const std::vector<HostKind> simulatedOnly{HostKind::Simulated};
    struct Case {
        const char* what;
        std::optional<std::string> asked;  // $SKYRIFT_HOST
        bool display;
        std::vector<HostKind> usable;
        const char* host;  // none: no host, and a problem that says this
        const char* problem = nullptr;
    };
    const Case cases[] = {
        {"the live desktop first", std::nullopt, true, any, "x11"},
        {"no display: no host", std::nullopt, false, any, nullptr, "no X display is named"},
        {"an empty override is none", std::string(), true, any, "x11"},
        {"asked for the simulated desktop", "sim", true, any, "simulated"},
        {"asked for x11 without a display", "x11", false, any, nullptr, "no X display is named"},
        {"asked for x11 by a program that cannot use it", "x11", true, simulatedOnly, nullptr, "no live desktop"},
        {"a program that can use only the simulated desktop", std::nullopt, true, simulatedOnly, nullptr,
         "no live desktop"},
        {"a program that can use only the simulated desktop, asked for it", "sim", false, simulatedOnly,
         "simulated"},
        {"an unknown name is ignored", "mir", true, any, "x11"},
        {"the portal needs a Wayland desktop", "portal", true, any, "x11"},
        {"so does the screen copy", "screencopy", true, any, "x11"},
        {"names are exact", "X11 ", false, any, nullptr, "no X display is named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedVariable asked("SKYRIFT_HOST", c.asked);
        const ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
        const ScopedVariable display("DISPLAY", c.display ? std::optional(server.Display()) : std::nullopt);
        const platform::HostChoice choice = platform::ChooseHost(c.usable);
        if (c.host == nullptr) {
            EXPECT_FALSE(choice.host);
            EXPECT_NE(choice.problem.find(c.problem), std::string::npos) << choice.problem;
            EXPECT_NE(choice.problem.find("SKYRIFT_HOST=sim"), std::string::npos) << choice.problem;
            continue;
        }
        ASSERT_TRUE(choice.host);
        EXPECT_STREQ(choice.host->Name(), c.host);
        EXPECT_EQ(choice.problem, "");
    }
}

TEST(HostChoice, AnUnreachableDisplayIsNamedWithTheReason) {
    const ScopedVariable asked("SKYRIFT_HOST", std::nullopt);
    const ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
    const ScopedVariable display("DISPLAY", ":60999");
    const platform::HostChoice choice = platform::ChooseHost(platform::kAnyHostKind);
    EXPECT_FALSE(choice.host);
    EXPECT_NE(choice.problem.find("cannot open the X display \":60999\": no X server"), std::string::npos)
        << choice.problem;
}

// The box is the last word: the choice ends there, with no other host tried
// and nothing for the program to add.
TEST(HostChoice, AScreenThatCannotBeCapturedIsToldInABox) {
    if (!ProgramOnPath("Xvfb") || !ProgramOnPath("xdotool") || !(ProgramOnPath("zenity") || ProgramOnPath("xmessage"))) {
        GTEST_SKIP() << "Xvfb, xdotool or a dialog program missing";
    }
    XvfbServer server("640x480x8");  // PseudoColor: its pixels mean nothing without the palette
    ASSERT_TRUE(server.Running());
    const ScopedVariable asked("SKYRIFT_HOST", std::nullopt);
    const ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
    const ScopedVariable display("DISPLAY", server.Display());
    const ScopedVariable desktop("XDG_CURRENT_DESKTOP", std::nullopt);
    platform::HostChoice choice;
    std::thread choosing([&] { choice = platform::ChooseHost(platform::kAnyHostKind); });
    RunTool(server.Display(), {"xdotool", "search", "--sync", "--name", "^Velmar Skyrift$", "windowfocus", "--sync",
                               "%1", "key", "Return"});
    choosing.join();
    EXPECT_FALSE(choice.host);
    EXPECT_TRUE(choice.userTold);
    EXPECT_EQ(choice.problem, "");
}

// A program that only shows a box (the usage) needs no capture: the same
// screen serves it, and no box about capture comes first.
TEST(HostChoice, ForMessageBoxesAScreenThatCannotBeCapturedServes) {
    if (!ProgramOnPath("Xvfb")) GTEST_SKIP() << "no Xvfb";
    XvfbServer server("640x480x8");
    ASSERT_TRUE(server.Running());
    const ScopedVariable asked("SKYRIFT_HOST", std::nullopt);
    const ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
    const ScopedVariable display("DISPLAY", server.Display());
    const platform::HostChoice choice = platform::ChooseHost(platform::kAnyHostKind, platform::HostNeed::MessageBoxes);
    ASSERT_TRUE(choice.host);
    EXPECT_STREQ(choice.host->Name(), "x11");
    EXPECT_FALSE(choice.userTold);
}

TEST(HostChoice, TheSimulatedHostHasADesktopToShow) {
    const ScopedVariable asked("SKYRIFT_HOST", "sim");
    const std::shared_ptr<platform::IHost> host = platform::ChooseHost(platform::kAnyHostKind).host;
    ASSERT_STREQ(host->Name(), "simulated");
    EXPECT_EQ(host->Outputs().Enumerate().size(), 2u);
    std::unique_ptr<platform::IHostDuplication> duplication;
    EXPECT_EQ(host->Outputs().OpenDuplication(0, host->Outputs().LayoutGeneration(), duplication), S_OK);
}

// A server whose set-up lies is no desktop: the choice says what it sent.
TEST(HostChoice, AMalformedSetUpIsSaid) {
    FakeXServer server(SetupBytes({.visualCount = 40}));
    ASSERT_TRUE(server.Running());
    const ScopedVariable asked("SKYRIFT_HOST", std::nullopt);
    const ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
    const ScopedVariable display("DISPLAY", server.Display());
    const platform::HostChoice choice = platform::ChooseHost(platform::kAnyHostKind);
    EXPECT_FALSE(choice.host);
    EXPECT_FALSE(choice.userTold);
    EXPECT_NE(choice.problem.find("the X server at " + server.Display() + " sent a malformed connection set-up"),
              std::string::npos)
        << choice.problem;
}

}  // namespace
}  // namespace x11test
