// The portal path against a real desktop: headless sway with
// xdg-desktop-portal-wlr, run by portal-stack.sh. Outside that desktop the
// tests skip.
#include <pipewire/pipewire.h>
#include <systemd/sd-bus.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "StackCommand.h"
#include "hosts/sim/SimulatedClock.h"
#include "hosts/portal/PortalCapture.h"
#include "hosts/portal/RestoreTokenStore.h"

namespace {

using platform::HostFrame;
using platform::PixelBlock;
using platform::IHostDuplication;
using platform::portal::PortalCapture;
using platform::portal::PortalCaptureOptions;
using platform::portal::PortalResult;

constexpr uint32_t kRed = 0xFFFF0000u;  // B8G8R8A8 read as one little-endian word
constexpr uint32_t kGreen = 0xFF00FF00u;

struct Frame {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
    HostFrame info;

    PixelBlock Target() {
        return PixelBlock{reinterpret_cast<uint8_t*>(pixels.data()), width * 4, width, height};
    }
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

class PortalLive : public ::testing::Test {
protected:
    void SetUp() override {
        if (portal_test::StackMode() != "live") GTEST_SKIP() << "needs the desktop of portal-stack.sh";
        options_.request.choiceTimeout = std::chrono::seconds(10);
    }

    // xdg-desktop-portal-wlr 0.7 finds no format it takes on a compositor
    // that offers shared-memory screen copies only (pixman, no render node);
    // it answers Start with a refusal there.
    void SkipWhereTheBackendCannotStream(PortalCapture& capture) {
        const auto outcome = capture.EnsureSession();
        if (outcome.result == PortalResult::Refused && outcome.message.find("(at Start)") != std::string::npos) {
            GTEST_SKIP() << "the screen-cast backend refuses to stream here: " << outcome.message;
        }
        ASSERT_TRUE(outcome.ok()) << outcome.message;
    }

    HRESULT Open(PortalCapture& capture, std::unique_ptr<IHostDuplication>& duplication, Frame& frame) {
        const auto outputs = capture.EnumerateOutputs();
        if (outputs.size() != 1) return E_FAIL;
        const HRESULT hr = capture.OpenDuplication(0, capture.LayoutGeneration(), duplication);
        if (FAILED(hr)) return hr;
        duplication->GetFrameSize(frame.width, frame.height);
        frame.pixels.assign(size_t{frame.width} * frame.height, 0);
        return S_OK;
    }

    // Frames until the centre pixel shows `colour`; the last result.
    HRESULT WaitForColour(IHostDuplication& duplication, Frame& frame, uint32_t colour) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const HRESULT hr = duplication.AcquireNextFrame(500, frame.Target(), frame.info);
            if (hr == DXGI_ERROR_WAIT_TIMEOUT) continue;
            if (FAILED(hr)) return hr;
            duplication.ReleaseFrame();
            if (frame.At(frame.width / 2, frame.height / 2) == colour) return S_OK;
        }
        return DXGI_ERROR_WAIT_TIMEOUT;
    }

    platform::sim::SimulatedClock clock_{platform::sim::SimulatedClock::Mode::RealTime};
    PortalCaptureOptions options_;
};

void SetBackground(const char* colour) {
    ASSERT_EQ(portal_test::Run({"swaymsg", "output", "HEADLESS-1", "bg", colour, "solid_color"}), 0);
}

TEST_F(PortalLive, MirrorsTheSharedOutputAndFollowsItsChanges) {
    SetBackground("#FF0000");
    PortalCapture capture(options_, clock_);
    SkipWhereTheBackendCannotStream(capture);
    if (IsSkipped() || HasFatalFailure()) return;
    const auto outputs = capture.EnumerateOutputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].desktop.left, 0);
    EXPECT_EQ(outputs[0].desktop.top, 0);
    EXPECT_EQ(outputs[0].desktop.right, 640);
    EXPECT_EQ(outputs[0].desktop.bottom, 480);

    std::unique_ptr<IHostDuplication> duplication;
    Frame frame;
    ASSERT_EQ(Open(capture, duplication, frame), S_OK);
    ASSERT_EQ(frame.width, 640u);
    ASSERT_EQ(frame.height, 480u);
    ASSERT_EQ(WaitForColour(*duplication, frame, kRed), S_OK);
    for (uint32_t y : {0u, 239u, 479u}) {
        for (uint32_t x : {0u, 320u, 639u}) EXPECT_EQ(frame.At(x, y), kRed) << x << "," << y;
    }

    SetBackground("#00FF00");
    ASSERT_EQ(WaitForColour(*duplication, frame, kGreen), S_OK);
    EXPECT_FALSE(frame.info.dirty.empty());
    EXPECT_EQ(frame.At(0, 0), kGreen);
    EXPECT_EQ(frame.At(639, 479), kGreen);

    // The portal may hand out a token to skip the question next time; kept
    // for the user alone.
    const platform::portal::RestoreTokenStore tokens(platform::portal::RestoreTokenStore::DefaultPath());
    struct stat info {};
    if (stat(tokens.Path().c_str(), &info) == 0) {
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_FALSE(tokens.Load().empty());
    }
}

TEST_F(PortalLive, AStreamEndedByTheDesktopIsLostAndANewSessionTakesOver) {
    SetBackground("#FF0000");
    PortalCapture capture(options_, clock_);
    SkipWhereTheBackendCannotStream(capture);
    if (IsSkipped() || HasFatalFailure()) return;
    std::unique_ptr<IHostDuplication> duplication;
    Frame frame;
    ASSERT_EQ(Open(capture, duplication, frame), S_OK);
    ASSERT_EQ(WaitForColour(*duplication, frame, kRed), S_OK);
    const uint64_t generation = capture.LayoutGeneration();

    // The screen-cast backend goes away, and its streams with it.
    const int backend = portal_test::BusNameOwnerPid("org.freedesktop.impl.portal.desktop.wlr");
    ASSERT_GT(backend, 0);
    ASSERT_EQ(kill(backend, SIGTERM), 0);
    HRESULT hr = DXGI_ERROR_WAIT_TIMEOUT;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (hr == DXGI_ERROR_WAIT_TIMEOUT && std::chrono::steady_clock::now() < deadline) {
        hr = duplication->AcquireNextFrame(200, frame.Target(), frame.info);
        if (hr == S_OK) {
            duplication->ReleaseFrame();
            hr = DXGI_ERROR_WAIT_TIMEOUT;
        }
    }
    EXPECT_EQ(hr, DXGI_ERROR_ACCESS_LOST);
    duplication.reset();
    EXPECT_NE(capture.LayoutGeneration(), generation);

    // The next enumeration starts a new session (the bus starts the backend again).
    SetBackground("#00FF00");
    Frame again;
    ASSERT_EQ(Open(capture, duplication, again), S_OK);
    EXPECT_EQ(WaitForColour(*duplication, again, kGreen), S_OK);
}

TEST(PortalRefusing, ARefusedRequestEndsAtOnceWithAClearText) {
    if (portal_test::StackMode() != "refuse") GTEST_SKIP() << "needs portal-stack.sh --refuse";
    platform::sim::SimulatedClock clock(platform::sim::SimulatedClock::Mode::RealTime);
    PortalCaptureOptions options;
    options.request.choiceTimeout = std::chrono::seconds(10);
    PortalCapture capture(options, clock);
    const auto outcome = capture.EnsureSession();
    // The wlroots backend answers a choice it cannot make as if the user cancelled. Either
    // answer, rather than TimedOut, shows the refusal ended the wait before its bound.
    EXPECT_TRUE(outcome.result == PortalResult::Refused || outcome.result == PortalResult::Cancelled)
        << outcome.message;
    EXPECT_NE(outcome.message.find("nothing to mirror"), std::string::npos) << outcome.message;
    EXPECT_TRUE(capture.EnumerateOutputs().empty());
    std::unique_ptr<IHostDuplication> duplication;
    EXPECT_EQ(capture.OpenDuplication(0, capture.LayoutGeneration(), duplication), E_ACCESSDENIED);
}

}  // namespace
