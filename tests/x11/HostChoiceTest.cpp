// The one rule both programs choose their host by: $SKYRIFT_HOST, what the
// program can use, and whether the X display can be reached.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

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
        const char* host;
    };
    const Case cases[] = {
        {"the live desktop first", std::nullopt, true, any, "x11"},
        {"no display: the simulated desktop", std::nullopt, false, any, "simulated"},
        {"an empty override is none", std::string(), true, any, "x11"},
        {"asked for the simulated desktop", "sim", true, any, "simulated"},
        {"asked for x11 without a display", "x11", false, any, "simulated"},
        {"asked for x11 by a program that cannot use it", "x11", true, simulatedOnly, "simulated"},
        {"a program that can use only the simulated desktop", std::nullopt, true, simulatedOnly, "simulated"},
        {"an unknown name is ignored", "mir", true, any, "x11"},
        {"the portal needs a Wayland desktop", "portal", true, any, "x11"},
        {"so does the screen copy", "screencopy", true, any, "x11"},
        {"names are exact", "X11 ", false, any, "simulated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedVariable asked("SKYRIFT_HOST", c.asked);
        const ScopedVariable display("DISPLAY", c.display ? std::optional(server.Display()) : std::nullopt);
        const std::shared_ptr<platform::IHost> host = platform::ChooseHost(c.usable);
        ASSERT_TRUE(host);
        EXPECT_STREQ(host->Name(), c.host);
    }
}

TEST(HostChoice, TheSimulatedLastResortHasADesktopToShow) {
    const ScopedVariable asked("SKYRIFT_HOST", "sim");
    const std::shared_ptr<platform::IHost> host = platform::ChooseHost(platform::kAnyHostKind);
    ASSERT_STREQ(host->Name(), "simulated");
    EXPECT_EQ(host->Outputs().Enumerate().size(), 2u);
    std::unique_ptr<platform::IHostDuplication> duplication;
    EXPECT_EQ(host->Outputs().OpenDuplication(0, host->Outputs().LayoutGeneration(), duplication), S_OK);
}

}  // namespace
}  // namespace x11test
