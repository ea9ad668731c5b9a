// The outputs of a live X screen and how they follow layout changes.
#include "LiveDesktop.h"

namespace x11test {
namespace {

using LiveOutputs = LiveDesktop;

void ExpectOutput(const platform::HostOutputDesc& output, const wchar_t* name, RECT desktop) {
    EXPECT_EQ(output.name, name);
    EXPECT_EQ(output.desktop.left, desktop.left);
    EXPECT_EQ(output.desktop.top, desktop.top);
    EXPECT_EQ(output.desktop.right, desktop.right);
    EXPECT_EQ(output.desktop.bottom, desktop.bottom);
    EXPECT_EQ(output.rotation, DXGI_MODE_ROTATION_IDENTITY);
    EXPECT_TRUE(output.attachedToDesktop);
    EXPECT_GT(output.refreshHz, 0u);
}

TEST_F(LiveOutputs, MonitorsAreTheOutputsAndEveryChangeMovesTheGeneration) {
    auto outputs = host_->Outputs().Enumerate();
    ASSERT_EQ(outputs.size(), 1u);
    ExpectOutput(outputs[0], L"screen", RECT{0, 0, 2560, 800});

    const uint64_t before = host_->Outputs().LayoutGeneration();
    EXPECT_EQ(host_->Outputs().LayoutGeneration(), before) << "no change, no new generation";
    SplitIntoTwoMonitors();
    EXPECT_GT(host_->Outputs().LayoutGeneration(), before);
    outputs = host_->Outputs().Enumerate();
    ASSERT_EQ(outputs.size(), 2u);
    ExpectOutput(outputs[0], L"left", RECT{0, 0, 1280, 800});
    ExpectOutput(outputs[1], L"right", RECT{1280, 0, 2560, 800});

    const uint64_t split = host_->Outputs().LayoutGeneration();
    Xrandr({"--delmonitor", "right"});
    Xrandr({"--setmonitor", "right", "640/169x400/106+1920+400", "none"});
    EXPECT_GT(host_->Outputs().LayoutGeneration(), split);
    outputs = host_->Outputs().Enumerate();
    ASSERT_EQ(outputs.size(), 2u);
    ExpectOutput(outputs[1], L"right", RECT{1920, 400, 2560, 800});
}

TEST_F(LiveOutputs, OpeningUnderAnOldLayoutIsRefused) {
    const uint64_t old = host_->Outputs().LayoutGeneration();
    SplitIntoTwoMonitors();
    std::unique_ptr<platform::IHostDuplication> duplication;
    EXPECT_EQ(host_->Outputs().OpenDuplication(0, old, duplication), E_ACCESSDENIED);
    EXPECT_FALSE(duplication);
    EXPECT_EQ(host_->Outputs().OpenDuplication(2, host_->Outputs().LayoutGeneration(), duplication), E_INVALIDARG);
    EXPECT_EQ(host_->Outputs().OpenDuplication(1, host_->Outputs().LayoutGeneration(), duplication), S_OK);
    EXPECT_TRUE(duplication);
}

TEST_F(LiveOutputs, ClockCountsRealTimeAtTenMegahertz) {
    platform::IHostClock& clock = host_->Clock();
    int64_t frequency = 0;
    ASSERT_TRUE(clock.QueryFrequency(frequency));
    EXPECT_EQ(frequency, 10'000'000);
    int64_t before = 0;
    int64_t after = 0;
    ASSERT_TRUE(clock.QueryCounter(before));
    clock.Sleep(20);
    ASSERT_TRUE(clock.QueryCounter(after));
    EXPECT_GE(after - before, 200'000) << "Sleep(20) lasts at least 20 ms";
    EXPECT_EQ(clock.WaitDuration(250), std::chrono::milliseconds(250));
    EXPECT_STREQ(host_->Name(), "x11");
    EXPECT_TRUE(host_->Outputs().CanOpenInputDesktop());
    HRESULT code = S_OK;
    EXPECT_FALSE(host_->Faults().ShouldFail("CreateEventW", code));
}

TEST(LiveHostChoice, NoDisplayMeansNoLiveHost) {
    EXPECT_FALSE(platform::x11::X11Host::Open(":987654"));
}

}  // namespace
}  // namespace x11test
