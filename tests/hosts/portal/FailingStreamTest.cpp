// A portal that grants the session but whose PipeWire remote cannot be
// opened: each session is ended after a few attempts and a new one started;
// when that one fails the same way, capture gives up with the portal's own
// words, after a bounded number of rebuilds.
#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FakePortal.h"
#include "FakePortalCapture.h"
#include "hosts/portal/PortalCapture.h"
#include "hosts/portal/PortalOutputs.h"
#include "hosts/sim/SimulatedClock.h"

namespace {

using platform::portal::PortalCapture;
using platform::portal::PortalCaptureOptions;
using portal_test::FakePortal;
using portal_test::FakePortalOptions;
using portal_test::FakePortalScript;
using portal_test::TokenFolder;

TEST(FailingStream, EndsTheSessionThenGivesUpWithThePortalsWords) {
    FakePortalScript script;
    script.pipeWireSocket = "/nonexistent/pipewire-0";
    script.pipeWireError = "Kein Zugriff f\xC3\xBCr \xE2\x80\x9EVelmar\xE2\x80\x9C";
    FakePortal fake(script);
    TokenFolder folder;
    ASSERT_TRUE(folder.Made());
    const PortalCaptureOptions options = FakePortalOptions(fake, folder);
    platform::sim::SimulatedClock clock(platform::sim::SimulatedClock::Mode::RealTime);
    std::optional<std::string> gaveUp;
    platform::portal::PortalOutputs outputs(
        std::make_unique<PortalCapture>(options, clock), [] { return std::vector<platform::toolkit::CompositorOutput>{}; },
        [] { return true; }, [&](const std::string& reason) { gaveUp = reason; });
    ASSERT_TRUE(outputs.Start().ok());

    // The presentation loop's rebuilds: enumerate, open, fail, again.
    int rebuilds = 0;
    for (; rebuilds < 50 && !gaveUp; ++rebuilds) {
        const auto described = outputs.Enumerate();
        if (gaveUp) break;
        ASSERT_EQ(described.size(), 1u);
        std::unique_ptr<platform::IHostDuplication> duplication;
        EXPECT_EQ(outputs.OpenDuplication(0, outputs.LayoutGeneration(), duplication), E_ACCESSDENIED);
    }
    ASSERT_TRUE(gaveUp);
    EXPECT_EQ(rebuilds, int(PortalCapture::kOpensPerSession * PortalCapture::kFailedSessionsToGiveUp));
    EXPECT_NE(gaveUp->find(script.pipeWireError), std::string::npos) << *gaveUp;
    auto record = fake.Record();
    EXPECT_EQ(std::count(record.calls.begin(), record.calls.end(), "CreateSession"),
              int(PortalCapture::kFailedSessionsToGiveUp));
    // Both sessions were ended; the last close needs no answer, so it may
    // still be on its way.
    for (int wait = 0; wait < 100 && record.sessionsClosed < 2; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        record = fake.Record();
    }
    EXPECT_EQ(record.sessionsClosed, 2u);
}

}  // namespace
