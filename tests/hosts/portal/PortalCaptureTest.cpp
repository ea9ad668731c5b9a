// The whole portal path with a stand-in portal on D-Bus and real PipeWire
// streams from test sources: outputs from the streams, their duplications,
// and a new session (with the kept token) once a stream has ended.
#include "TestVideoSource.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "FakePortal.h"
#include "FakePortalCapture.h"
#include "StackCommand.h"
#include "StreamFixture.h"
#include "hosts/sim/SimulatedClock.h"
#include "hosts/portal/PortalCapture.h"
#include "hosts/portal/RestoreTokenStore.h"

namespace {

using platform::IHostDuplication;
using platform::portal::PortalCapture;
using platform::portal::PortalCaptureOptions;
using platform::portal::PortalStream;
using portal_test::FakePortal;
using portal_test::FakePortalOptions;
using portal_test::FakePortalScript;
using portal_test::TokenFolder;
using portal_test::FrameStore;
using portal_test::SourceFrame;
using portal_test::TestVideoSource;

constexpr std::chrono::seconds kWait{5};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

HRESULT SendAndTake(TestVideoSource& source, IHostDuplication& duplication, FrameStore& store, uint32_t colour) {
    SourceFrame frame;
    frame.paint = {0, 0, 4096, 4096};
    frame.colour = colour;
    frame.damageMeta = false;
    HRESULT hr = DXGI_ERROR_WAIT_TIMEOUT;
    for (int attempt = 0; attempt < 10 && hr == DXGI_ERROR_WAIT_TIMEOUT; ++attempt) {
        if (!source.Send(frame, kWait)) return E_FAIL;
        hr = duplication.AcquireNextFrame(500, store.Target(), store.info);
    }
    if (hr == S_OK) duplication.ReleaseFrame();
    return hr;
}

TEST(PortalCapture, EachStreamIsAnOutputAndAnEndedStreamBringsANewSession) {
    if (portal_test::StackMode() != "live") GTEST_SKIP() << "needs the PipeWire of portal-stack.sh";
    TestVideoSource left(64, 48, SPA_VIDEO_FORMAT_BGRx);
    TestVideoSource right(32, 24, SPA_VIDEO_FORMAT_BGRx);
    ASSERT_TRUE(left.Start(kWait));
    ASSERT_TRUE(right.Start(kWait));

    FakePortalScript script;
    script.cursorModes = 7;
    script.pipeWireSocket = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/pipewire-0";
    // Listed right first: the outputs are numbered by place.
    script.streams = {PortalStream{right.NodeId(), true, 64, 0, true, 32, 24, 1, "1"},
                      PortalStream{left.NodeId(), true, 0, 0, true, 64, 48, 1, "0"}};
    FakePortal fake(script);

    TokenFolder folder;
    ASSERT_TRUE(folder.Made());
    const PortalCaptureOptions options = FakePortalOptions(fake, folder);
    platform::sim::SimulatedClock clock(platform::sim::SimulatedClock::Mode::RealTime);
    PortalCapture capture(options, clock);

    const auto outputs = capture.EnumerateOutputs();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_TRUE(SameRect(outputs[0].desktop, RECT{0, 0, 64, 48}));
    EXPECT_TRUE(SameRect(outputs[1].desktop, RECT{64, 0, 96, 24}));
    EXPECT_TRUE(capture.CursorAsMetadata());

    // The token is kept for the user alone.
    struct stat info {};
    ASSERT_EQ(stat(options.tokenPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(platform::portal::RestoreTokenStore(options.tokenPath).Load(), "token-1");

    const uint64_t generation = capture.LayoutGeneration();
    std::unique_ptr<IHostDuplication> leftDuplication;
    std::unique_ptr<IHostDuplication> rightDuplication;
    ASSERT_EQ(capture.OpenDuplication(0, generation, leftDuplication), S_OK);
    ASSERT_EQ(capture.OpenDuplication(1, generation, rightDuplication), S_OK);
    EXPECT_EQ(capture.OpenDuplication(2, generation, rightDuplication), E_INVALIDARG);
    ASSERT_EQ(capture.OpenDuplication(1, generation, rightDuplication), S_OK);
    FrameStore leftStore;
    FrameStore rightStore;
    leftStore.Size(*leftDuplication);
    rightStore.Size(*rightDuplication);
    EXPECT_EQ(rightStore.width, 32u);
    EXPECT_EQ(rightStore.height, 24u);
    ASSERT_EQ(SendAndTake(right, *rightDuplication, rightStore, 0xFF123456u), S_OK);
    EXPECT_EQ(rightStore.At(31, 23), 0xFF123456u);
    ASSERT_EQ(SendAndTake(left, *leftDuplication, leftStore, 0xFF654321u), S_OK);
    EXPECT_EQ(leftStore.At(63, 47), 0xFF654321u);

    // The desktop ends the left stream: lost. The engine rebuilds; the stream
    // cannot be reached again, so everything of this session is stale.
    left.Stop();
    HRESULT lost = S_OK;
    for (int i = 0; i < 20 && lost == S_OK; ++i) lost = portal_test::NextFrame(*leftDuplication, leftStore);
    EXPECT_EQ(lost, DXGI_ERROR_ACCESS_LOST);
    leftDuplication.reset();
    rightDuplication.reset();
    ASSERT_EQ(capture.EnumerateOutputs().size(), 2u);
    EXPECT_EQ(capture.OpenDuplication(0, capture.LayoutGeneration(), leftDuplication), E_ACCESSDENIED);
    EXPECT_NE(capture.LayoutGeneration(), generation);
    EXPECT_EQ(capture.OpenDuplication(1, generation, rightDuplication), E_ACCESSDENIED);

    // The rebuild asks again with the kept token; the desktop now shares one screen.
    script.streams = {PortalStream{right.NodeId(), true, 0, 0, true, 32, 24, 1, "1"}};
    script.restoreToken = "token-2";
    fake.SetScript(script);
    const auto again = capture.EnumerateOutputs();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(SameRect(again[0].desktop, RECT{0, 0, 32, 24}));
    const auto record = fake.Record();
    // Two sessions or three: the end may be seen as the stream's or only when reopening fails.
    EXPECT_GE(std::count(record.calls.begin(), record.calls.end(), "CreateSession"), 2);
    EXPECT_EQ(record.restoreTokenAsked, "token-1");
    EXPECT_EQ(platform::portal::RestoreTokenStore(options.tokenPath).Load(), "token-2");
    ASSERT_EQ(capture.OpenDuplication(0, capture.LayoutGeneration(), rightDuplication), S_OK);
    rightStore.Size(*rightDuplication);
    EXPECT_EQ(SendAndTake(right, *rightDuplication, rightStore, 0xFF00FF00u), S_OK);

    rightDuplication.reset();
}

// A stream that agreed on cursor metadata and never carries a cursor ends
// its session (it has a token, so the next one asks nobody), and the next
// session asks for the pointer drawn into the frames.
TEST(PortalCapture, ASessionWhoseStreamsCarryNoCursorIsFollowedByOneWithThePointerInThePicture) {
    if (portal_test::StackMode() != "live") GTEST_SKIP() << "needs the PipeWire of portal-stack.sh";
    TestVideoSource source(64, 48, SPA_VIDEO_FORMAT_BGRx, portal_test::kMutterOffer);
    ASSERT_TRUE(source.Start(kWait));
    FakePortalScript script;
    script.cursorModes = 7;
    script.pipeWireSocket = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/pipewire-0";
    script.streams = {PortalStream{source.NodeId(), true, 0, 0, true, 64, 48, 1, "0"}};
    FakePortal fake(script);
    TokenFolder folder;
    ASSERT_TRUE(folder.Made());
    const PortalCaptureOptions options = FakePortalOptions(fake, folder, "token");
    platform::sim::SimulatedClock clock(platform::sim::SimulatedClock::Mode::RealTime);
    PortalCapture capture(options, clock);

    ASSERT_EQ(capture.EnumerateOutputs().size(), 1u);
    EXPECT_TRUE(capture.CursorAsMetadata());
    EXPECT_EQ(fake.Record().cursorModeAsked, 4u);
    std::unique_ptr<IHostDuplication> duplication;
    ASSERT_EQ(capture.OpenDuplication(0, capture.LayoutGeneration(), duplication), S_OK);
    FrameStore store;
    store.Size(*duplication);
    HRESULT hr = S_OK;
    for (int i = 0; i < 200 && (hr == S_OK || hr == DXGI_ERROR_WAIT_TIMEOUT); ++i) {
        hr = SendAndTake(source, *duplication, store, i % 2 ? 0xFF0000FFu : 0xFF00FF00u);
    }
    EXPECT_EQ(hr, DXGI_ERROR_ACCESS_LOST);
    duplication.reset();

    ASSERT_EQ(capture.EnumerateOutputs().size(), 1u);
    EXPECT_FALSE(capture.CursorAsMetadata());
    const auto record = fake.Record();
    EXPECT_EQ(std::count(record.calls.begin(), record.calls.end(), "CreateSession"), 2);
    EXPECT_EQ(record.cursorModeAsked, 2u);
    EXPECT_EQ(record.restoreTokenAsked, "token-1");
}

}  // namespace
