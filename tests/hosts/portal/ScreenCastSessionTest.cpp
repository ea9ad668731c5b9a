// The portal conversation against a scripted stand-in: what is asked, what
// comes back, and that every refusal or silence ends in a bounded time with
// a text that says what happened.
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "FakePortal.h"
#include "hosts/portal/ScreenCastSession.h"

namespace {

using platform::portal::CursorDelivery;
using platform::portal::PortalResult;
using platform::portal::PortalStream;
using platform::portal::ScreenCastRequest;
using platform::portal::ScreenCastSession;
using portal_test::Answer;
using portal_test::FakePortal;
using portal_test::FakePortalScript;

ScreenCastRequest QuickRequest() {
    ScreenCastRequest request;
    request.callTimeout = std::chrono::seconds(5);
    request.choiceTimeout = std::chrono::seconds(5);
    request.retryDelay = std::chrono::milliseconds(10);
    return request;
}

TEST(ScreenCastSession, AGrantedSessionListsItsStreamsAndToken) {
    FakePortalScript script;
    script.streams = {PortalStream{51, true, 1920, 0, true, 1280, 1024, 1, "1"},
                      PortalStream{50, true, 0, 0, true, 1920, 1080, 1, "0"}};
    script.restoreToken = "abc-123";
    FakePortal fake(script);
    ScreenCastRequest request = QuickRequest();
    request.restoreToken = "earlier-token";
    std::unique_ptr<ScreenCastSession> session;
    const auto outcome = ScreenCastSession::Open(fake.Connect(), request, session);
    ASSERT_TRUE(outcome.ok()) << outcome.message;

    ASSERT_EQ(session->Streams().size(), 2u);
    const PortalStream& first = session->Streams()[0];
    EXPECT_EQ(first.nodeId, 51u);
    EXPECT_TRUE(first.hasPosition && first.hasSize);
    EXPECT_EQ(first.x, 1920);
    EXPECT_EQ(first.width, 1280);
    EXPECT_EQ(first.height, 1024);
    EXPECT_EQ(first.id, "1");
    EXPECT_EQ(session->RestoreToken(), "abc-123");

    const auto record = fake.Record();
    EXPECT_EQ(record.calls, (std::vector<std::string>{"CreateSession", "SelectSources", "Start"}));
    EXPECT_EQ(record.typesAsked, 1u);
    EXPECT_TRUE(record.multipleAsked);
    EXPECT_EQ(record.persistModeAsked, 2u);
    EXPECT_EQ(record.restoreTokenAsked, "earlier-token");

    const int remote = session->OpenPipeWireRemote();
    EXPECT_GE(remote, 0);
    if (remote >= 0) close(remote);
    EXPECT_FALSE(session->Closed());
}

// Values no desktop has are taken as absent (the size is then learnt from the
// stream, the place from the streams before), never summed into overflows.
TEST(ScreenCastSession, ValuesOutOfRangeCountAsAbsent) {
    FakePortalScript script;
    script.streams = {PortalStream{60, true, 1 << 30, -(1 << 30), true, 100000, 20, 1, "0"},
                      PortalStream{61, true, 0, 0, true, 0x7FFFFFFF, 0x7FFFFFFF, 1, "1"},
                      PortalStream{62, true, -5, 7, true, 16384, 16384, 1, "2"}};
    for (uint32_t i = 0; i < 20; ++i) script.streams.push_back(PortalStream{100 + i, false, 0, 0, true, 8, 8, 1, ""});
    script.restoreToken = "two words";
    FakePortal fake(script);
    std::unique_ptr<ScreenCastSession> session;
    const auto outcome = ScreenCastSession::Open(fake.Connect(), QuickRequest(), session);
    ASSERT_TRUE(outcome.ok()) << outcome.message;
    ASSERT_EQ(session->Streams().size(), 16u);
    EXPECT_FALSE(session->Streams()[0].hasPosition);
    EXPECT_FALSE(session->Streams()[0].hasSize);
    EXPECT_FALSE(session->Streams()[1].hasSize);
    EXPECT_TRUE(session->Streams()[2].hasPosition && session->Streams()[2].hasSize);
    EXPECT_EQ(session->Streams()[2].x, -5);
    EXPECT_EQ(session->RestoreToken(), "");
}

TEST(ScreenCastSession, ThePointerComesAsMetadataWhereOfferedElseInThePicture) {
    struct Case {
        const char* name;
        uint32_t version;
        uint32_t offered;
        uint32_t expectedAsk;  // 0: not asked at all
        CursorDelivery expected;
    } cases[] = {
        {"metadata offered", 4, 7, 4, CursorDelivery::Metadata},
        {"hidden and embedded", 4, 3, 2, CursorDelivery::Embedded},
        {"hidden only", 4, 1, 0, CursorDelivery::Hidden},
        {"version 1 knows no modes", 1, 0, 0, CursorDelivery::Embedded},
    };
    for (const Case& c : cases) {
        FakePortalScript script;
        script.version = c.version;
        script.cursorModes = c.offered;
        FakePortal fake(script);
        std::unique_ptr<ScreenCastSession> session;
        const auto outcome = ScreenCastSession::Open(fake.Connect(), QuickRequest(), session);
        ASSERT_TRUE(outcome.ok()) << c.name << ": " << outcome.message;
        EXPECT_EQ(session->Cursor(), c.expected) << c.name;
        const auto record = fake.Record();
        EXPECT_EQ(record.cursorModeAsked, c.expectedAsk) << c.name;
        // Restoring needs version 4.
        EXPECT_EQ(record.persistModeAsked, c.version >= 4 ? 2u : 0u) << c.name;
    }
}

TEST(ScreenCastSession, EveryNoIsAnOutcomeWithAClearTextAndNoHang) {
    struct Case {
        const char* name;
        void (*script)(FakePortalScript&);
        PortalResult expected;
        const char* text;
    } cases[] = {
        {"user cancels", [](FakePortalScript& s) { s.start = Answer::Cancel; }, PortalResult::Cancelled,
         "cancelled"},
        {"portal refuses the sources", [](FakePortalScript& s) { s.selectSources = Answer::Refuse; },
         PortalResult::Refused, "refused"},
        {"session refused", [](FakePortalScript& s) { s.createSession = Answer::Refuse; }, PortalResult::Refused,
         "refused"},
        {"access denied", [](FakePortalScript& s) { s.start = Answer::MethodError; }, PortalResult::Refused,
         "refused"},
        {"no answer", [](FakePortalScript& s) { s.start = Answer::Silence; }, PortalResult::TimedOut,
         "did not answer"},
        {"no monitors", [](FakePortalScript& s) { s.sourceTypes = 2; }, PortalResult::Unavailable, "no monitors"},
        {"nothing shared", [](FakePortalScript& s) { s.streams.clear(); }, PortalResult::Refused,
         "nothing to mirror"},
    };
    for (const Case& c : cases) {
        FakePortalScript script;
        c.script(script);
        FakePortal fake(script);
        ScreenCastRequest request = QuickRequest();
        request.choiceTimeout = std::chrono::milliseconds(200);
        std::unique_ptr<ScreenCastSession> session;
        const auto started = std::chrono::steady_clock::now();
        const auto outcome = ScreenCastSession::Open(fake.Connect(), request, session);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << c.name;
        EXPECT_EQ(outcome.result, c.expected) << c.name << ": " << outcome.message;
        EXPECT_NE(outcome.message.find(c.text), std::string::npos) << c.name << ": " << outcome.message;
        EXPECT_EQ(session, nullptr) << c.name;
    }
}

TEST(ScreenCastSession, AnUnansweredRequestIsClosedSoNoDialogLingers) {
    FakePortalScript script;
    script.start = Answer::Silence;
    FakePortal fake(script);
    ScreenCastRequest request = QuickRequest();
    request.choiceTimeout = std::chrono::milliseconds(100);
    std::unique_ptr<ScreenCastSession> session;
    EXPECT_EQ(ScreenCastSession::Open(fake.Connect(), request, session).result, PortalResult::TimedOut);
    for (int i = 0; i < 500 && fake.Record().requestsClosed == 0; ++i) usleep(2000);
    EXPECT_EQ(fake.Record().requestsClosed, 1u);
    // The session is not closed under a dialog that may still be going.
    usleep(50000);
    EXPECT_EQ(fake.Record().sessionsClosed, 0u);
}

// A portal restarted after its backend crashed may not know the screen
// cast at the first question: asked once more, not again and again.
TEST(ScreenCastSession, APortalThatDoesNotKnowTheScreenCastYetIsAskedOnceMore) {
    for (const uint32_t failing : {1u, 2u}) {
        FakePortalScript script;
        script.failingPropertyReads = failing;
        FakePortal fake(script);
        std::unique_ptr<ScreenCastSession> session;
        const auto outcome = ScreenCastSession::Open(fake.Connect(), QuickRequest(), session);
        if (failing == 1) {
            EXPECT_TRUE(outcome.ok()) << outcome.message;
        } else {
            EXPECT_FALSE(outcome.ok());
            EXPECT_NE(outcome.message.find("No such interface"), std::string::npos) << outcome.message;
            EXPECT_TRUE(fake.Record().calls.empty());
        }
    }
}

TEST(ScreenCastSession, NoBusAndNoPortalAreUnavailable) {
    std::unique_ptr<ScreenCastSession> session;
    EXPECT_EQ(ScreenCastSession::Open(nullptr, QuickRequest(), session).result, PortalResult::Unavailable);
}

TEST(ScreenCastSession, ClosedByThePortalAndClosedByUs) {
    FakePortal fake(FakePortalScript{});
    {
        std::unique_ptr<ScreenCastSession> session;
        ASSERT_TRUE(ScreenCastSession::Open(fake.Connect(), QuickRequest(), session).ok());
        fake.CloseSessions();
        bool closed = false;
        for (int i = 0; i < 500 && !(closed = session->Closed()); ++i) usleep(2000);
        EXPECT_TRUE(closed);
        EXPECT_LT(session->OpenPipeWireRemote(), 0);
    }
    {
        std::unique_ptr<ScreenCastSession> session;
        ASSERT_TRUE(ScreenCastSession::Open(fake.Connect(), QuickRequest(), session).ok());
        session.reset();
        for (int i = 0; i < 500 && fake.Record().sessionsClosed == 0; ++i) usleep(2000);
        EXPECT_EQ(fake.Record().sessionsClosed, 1u);
    }
}

}  // namespace
