#include <thread>

#include "RecordingWindowSink.h"
#include "Win32TestFixture.h"

namespace {

using platform::HostOutputDesc;
using platform::IHostDuplication;
using platform::sim::SimulatedClock;
using platform::sim::SimulatedHost;
using platform::sim::SimulatedWindow;

TEST(SimulatedClockTest, TestModeMovesOnlyWhenSleepingOrAdvanced) {
    SimulatedClock clock(SimulatedClock::Mode::Test);
    int64_t first = 0;
    int64_t second = 0;
    ASSERT_TRUE(clock.QueryCounter(first));
    ASSERT_TRUE(clock.QueryCounter(second));
    EXPECT_EQ(first, second);
    EXPECT_NE(first, 0);

    clock.Sleep(2000);
    std::thread([&] { clock.Sleep(0); }).join();
    clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(clock.QueryCounter(second));
    EXPECT_EQ(second - first, 2001 * 10'000);

    const auto sleeps = clock.Sleeps();
    ASSERT_EQ(sleeps.size(), 2u);
    EXPECT_EQ(sleeps[0].milliseconds, 2000u);
    EXPECT_EQ(sleeps[0].thread, std::this_thread::get_id());
    EXPECT_EQ(sleeps[1].milliseconds, 0u);
    EXPECT_NE(sleeps[1].thread, std::this_thread::get_id());
    clock.ClearSleeps();
    EXPECT_TRUE(clock.Sleeps().empty());

    EXPECT_EQ(clock.WaitDuration(1000), std::chrono::nanoseconds(0));
    clock.SetWaitScale(0.5);
    EXPECT_EQ(clock.WaitDuration(1000), std::chrono::milliseconds(500));
}

TEST(SimulatedClockTest, RealTimeModeFollowsTheSteadyClock) {
    SimulatedClock clock(SimulatedClock::Mode::RealTime);
    int64_t before = 0;
    int64_t after = 0;
    ASSERT_TRUE(clock.QueryCounter(before));
    clock.Sleep(2);
    ASSERT_TRUE(clock.QueryCounter(after));
    EXPECT_GE(after - before, 2 * 10'000);
    EXPECT_TRUE(clock.Sleeps().empty());
    EXPECT_EQ(clock.WaitDuration(7), std::chrono::milliseconds(7));
}

TEST(SimulatedWindowTest, PresentKeepsACopyOfTheLastImage) {
    SimulatedWindow window(platform::HostWindowParams{L"w", 0, 0, 4, 2, L"", nullptr});
    // A 2 x 2 image in rows of 12 bytes, the last 4 of each row padding.
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE,
                              9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE};
    window.Present({pixels, 12, 2, 2});
    window.Present({pixels, 12, 2, 2});
    EXPECT_EQ(window.PresentCount(), 2u);
    const SimulatedWindow::Image image = window.LastPresented();
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(image.pixels, expected);
    EXPECT_EQ(window.PresentedPixel(1, 1), 0x100F0E0Du);
    EXPECT_EQ(window.PresentedPixel(2, 0), 0u);
}

TEST(SimulatedWindowTest, NoticesWaitForPumpAndStopWhenTheLeaseEnds) {
    auto window = std::make_shared<SimulatedWindow>(platform::HostWindowParams{L"w", 0, 0, 10, 10, L"", nullptr});
    auto lease = SimulatedWindow::Lease(window);
    EXPECT_EQ(SimulatedWindow::Behind(lease.get()), window);
    test_support::RecordingWindowSink sink;
    lease->SetSink(&sink);
    lease->Show(true);
    window->Resize(20, 30);
    window->SendInput(WM_KEYDOWN, 0, 0);
    window->RequestClose();
    uint32_t width = 0;
    uint32_t height = 0;
    lease->GetClientSize(width, height);
    EXPECT_EQ(width, 10u) << "the size changes when the notice is delivered";
    EXPECT_TRUE(sink.sizes.empty());

    lease->Pump();
    lease->GetClientSize(width, height);
    EXPECT_EQ(width, 20u);
    EXPECT_EQ(height, 30u);
    EXPECT_EQ(sink.sizes.size(), 1u);
    EXPECT_EQ(sink.inputs, std::vector<uint32_t>{WM_KEYDOWN});
    EXPECT_EQ(sink.closes, 1);
    EXPECT_EQ(sink.visibility, std::vector<bool>{true});

    lease.reset();
    EXPECT_TRUE(window->IsDestroyed());
    EXPECT_FALSE(window->IsVisible());
    window->RequestClose();
    window->Pump();
    EXPECT_EQ(sink.closes, 1) << "a destroyed window tells nobody";
}

class NullDuplication : public IHostDuplication {
public:
    void GetFrameSize(uint32_t& width, uint32_t& height) override { width = height = 0; }
    HRESULT AcquireNextFrame(uint32_t, const platform::PixelBlock&, platform::HostFrame&) override {
        return DXGI_ERROR_WAIT_TIMEOUT;
    }
    void ReleaseFrame() override {}
};

TEST(SimulatedHostTest, OutputsAndDuplicationProvider) {
    SimulatedHost host;
    std::unique_ptr<IHostDuplication> duplication;
    EXPECT_EQ(host.Outputs().OpenDuplication(0, host.Outputs().LayoutGeneration(), duplication), DXGI_ERROR_UNSUPPORTED);

    const uint64_t before = host.Outputs().LayoutGeneration();
    HostOutputDesc output;
    output.name = L"\\\\.\\DISPLAY1";
    output.desktop = RECT{-1280, 0, 0, 1024};
    host.Outputs().Set({output});
    EXPECT_GT(host.Outputs().LayoutGeneration(), before);
    ASSERT_EQ(host.Outputs().Enumerate().size(), 1u);
    EXPECT_EQ(host.Outputs().Enumerate()[0].desktop.left, -1280);

    uint32_t askedOutput = 99;
    uint64_t askedGeneration = 0;
    host.Outputs().SetDuplicationProvider([&](uint32_t index, uint64_t generation, std::unique_ptr<IHostDuplication>& out) {
        askedOutput = index;
        askedGeneration = generation;
        out = std::make_unique<NullDuplication>();
        return S_OK;
    });
    EXPECT_EQ(host.Outputs().OpenDuplication(0, host.Outputs().LayoutGeneration(), duplication), S_OK);
    EXPECT_NE(duplication, nullptr);
    EXPECT_EQ(askedOutput, 0u);
    EXPECT_EQ(askedGeneration, host.Outputs().LayoutGeneration());
}

TEST(SimulatedHostTest, WindowsListsLiveNativeWindowsInCreationOrder) {
    SimulatedHost host;
    auto first = host.Windows().CreateTopLevel(platform::HostWindowParams{L"first", 0, 0, 1, 1, L"", nullptr});
    auto second = host.Windows().WrapNative(77);
    ASSERT_EQ(host.Windows().Live().size(), 2u);
    EXPECT_EQ(host.Windows().Live()[0]->Title(), L"first");
    EXPECT_EQ(host.Windows().Live()[1]->NativeHandle(), 77u);
    first.reset();
    ASSERT_EQ(host.Windows().Live().size(), 1u);
    EXPECT_EQ(host.Windows().Live()[0]->NativeHandle(), 77u);
}

TEST(SimulatedHostTest, InstallSimulatedHostForTestStartsClean) {
    auto first = platform::sim::InstallSimulatedHostForTest();
    first->Faults().FailCall("CreateEventW", 1, E_FAIL);
    first->Outputs().SetCanOpenInputDesktop(false);
    auto second = platform::sim::InstallSimulatedHostForTest();
    EXPECT_EQ(&platform::CurrentHost(), second.get());
    EXPECT_TRUE(second->Outputs().CanOpenInputDesktop());
    HRESULT code = S_OK;
    EXPECT_FALSE(second->Faults().ShouldFail("CreateEventW", code));
    EXPECT_EQ(second->Clock().GetMode(), SimulatedClock::Mode::Test);
}

}  // namespace
