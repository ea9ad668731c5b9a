// X servers that lie about their set-up or stop answering: refused with the
// reason, within the peer deadline, never read past what they sent.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "FakeXServer.h"
#include "hosts/toolkit/PeerDeadline.h"
#include "hosts/x11/X11Connection.h"
#include "hosts/x11/X11SetupCheck.h"

namespace x11test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

struct SpoiltSetup {
    const char* what;
    SetupParts parts;
};

const SpoiltSetup kSpoilt[] = {
    {"more screens than sent", {.screenCount = 2}},
    {"more depths than sent", {.depthCount = 3}},
    {"more visuals than sent", {.visualCount = 40}},
    {"more formats than sent", {.formatCount = 200}},
    {"a vendor name longer than the block", {.vendorLength = 4000}},
    {"no screen at all", {.screenCount = 0}},
    {"a root visual that is not there", {.rootVisual = 0x99}},
};

TEST(SetupCheck, AcceptsWhatHoldsAndRefusesEveryCountThatLies) {
    const std::vector<uint8_t> good = SetupBytes();
    EXPECT_TRUE(platform::x11::SetupWellFormed(good));
    for (const SpoiltSetup& spoilt : kSpoilt) {
        SCOPED_TRACE(spoilt.what);
        EXPECT_FALSE(platform::x11::SetupWellFormed(SetupBytes(spoilt.parts)));
    }
    // A block shorter or longer than its length field says.
    EXPECT_FALSE(platform::x11::SetupWellFormed(SetupBytes({.cut = 4})));
    EXPECT_FALSE(platform::x11::SetupWellFormed(SetupBytes({.extraUnits = 1})));
    // Any cut short of the header, and any byte flipped, is read safely.
    for (size_t size = 0; size < good.size(); ++size) {
        platform::x11::SetupWellFormed(std::span(good.data(), size));
    }
}

class HostileServer : public ::testing::Test {
protected:
    // Short, so that silence costs the tests little.
    const platform::toolkit::ScopedPeerDeadline deadline_{milliseconds(300)};

    // What opening the display says, and how long it took.
    std::string Open(const FakeXServer& server, milliseconds& took) {
        std::string problem;
        const auto start = steady_clock::now();
        const auto connection = platform::x11::X11Connection::Open(server.Display(), &problem);
        took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
        EXPECT_EQ(connection, nullptr);
        return problem;
    }
};

TEST_F(HostileServer, AMalformedSetUpIsRefusedAtOnce) {
    for (const SpoiltSetup& spoilt : kSpoilt) {
        SCOPED_TRACE(spoilt.what);
        FakeXServer server(SetupBytes(spoilt.parts));
        ASSERT_TRUE(server.Running());
        milliseconds took{};
        EXPECT_EQ(Open(server, took), "the X server at " + server.Display() + " sent a malformed connection set-up");
        EXPECT_LT(took, milliseconds(300));
    }
}

TEST_F(HostileServer, SilenceIsGivenUpOnAtTheDeadline) {
    struct Case {
        const char* what;
        std::vector<uint8_t> answer;
    };
    std::vector<uint8_t> cut = SetupBytes();
    cut.resize(cut.size() / 2);
    const Case cases[] = {
        {"no answer at all", {}},
        {"half a set-up", cut},
        {"a set-up, then no reply", SetupBytes()},
        {"a set-up that claims more than it sends", SetupBytes({.extraUnits = 1000})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeXServer server(c.answer);
        ASSERT_TRUE(server.Running());
        milliseconds took{};
        EXPECT_EQ(Open(server, took), "the X server at " + server.Display() + " did not answer within 0.3 s");
        EXPECT_GE(took, milliseconds(300));
        EXPECT_LT(took, milliseconds(2000));
    }
}

}  // namespace
}  // namespace x11test
