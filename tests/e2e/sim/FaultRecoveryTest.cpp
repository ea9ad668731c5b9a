// Expected faults in mid-run: the viewer tears down, waits on its back-off
// schedule (on the test clock) and rebuilds, and the window shows the desktop
// again, without a word to the user.
#include <algorithm>

#include "SystemFixture.h"

namespace system_test {
namespace {

using platform::HostOutputDesc;

std::vector<HostOutputDesc> TwoOutputs() {
    return {MakeOutput(L"\\\\.\\DISPLAY1", {0, 0, 320, 200}), MakeOutput(L"\\\\.\\DISPLAY2", {-256, -64, 0, 136})};
}

UINT WidthOf(const RECT& Rect) { return static_cast<UINT>(Rect.right - Rect.left); }
UINT HeightOf(const RECT& Rect) { return static_cast<UINT>(Rect.bottom - Rect.top); }

// The waits of the back-off schedule among a loop thread's sleeps; the
// others are the 100 ms pauses of releasing the capture threads.
std::vector<uint32_t> BackOffs(const std::vector<uint32_t>& Sleeps) {
    std::vector<uint32_t> Waits;
    std::copy_if(Sleeps.begin(), Sleeps.end(), std::back_inserter(Waits), [](uint32_t Ms) { return Ms != 100; });
    return Waits;
}

class FaultRecoveryTest : public SystemTest {
protected:
    // Runs until the window shows the whole desktop at its surface's size.
    void StartViewer(std::vector<HostOutputDesc> Outputs) {
        StartDesktop(std::move(Outputs));
        Run = std::make_unique<ViewerRun>(Host);
        ShowWholeDesktop();
        ASSERT_TRUE(SleepsOf(Run->LoopThread()).empty()) << "the first initialisation waits for nothing";
    }

    // After a change the window follows the surface's size, then shows a
    // freshly painted desktop exactly.
    void ShowWholeDesktop() {
        const RECT Bounds = CapturedBounds(Desktop->Outputs(), -1);
        ASSERT_TRUE(ShowAtSize(*Run, *Desktop, WidthOf(Bounds), HeightOf(Bounds)));
        Desktop->Paint(0, RECT{10, 10, 90, 60}, ++PaintSeed);
        ASSERT_TRUE(ShowsDesktop(*Run, [&] { return ExpectedDesktop(*Desktop, -1); }));
    }

    size_t LoopBackOffCount() { return BackOffs(SleepsOf(Run->LoopThread())).size(); }

    void StopViewer() {
        EXPECT_EQ(Run->Close(), 0);
        Run.reset();
        EXPECT_TRUE(BoxTexts().empty());
        EXPECT_EQ(Desktop->OpenDuplicationCount(), 0u);
        EXPECT_EQ(LiveDeviceCount(), 0u);
    }

    std::unique_ptr<ViewerRun> Run;
    uint32_t PaintSeed = 100;
};

struct ExpectedFault {
    const char* Name;
    std::function<void(FaultRecoveryTest&, platform::sim::SimulatedHost&, platform::sim::SimulatedDesktop&)> Inject;
};

void PrintTo(const ExpectedFault& Fault, std::ostream* Stream) { *Stream << Fault.Name; }

class ExpectedFaultTest : public FaultRecoveryTest, public testing::WithParamInterface<ExpectedFault> {};

TEST_P(ExpectedFaultTest, RebuildsAfterTheBackOffAndShowsTheDesktopAgain) {
    ASSERT_NO_FATAL_FAILURE(StartViewer(TwoOutputs()));
    const size_t BackOffsBefore = LoopBackOffCount();

    GetParam().Inject(*this, *Host, *Desktop);
    ASSERT_TRUE(Eventually([&] { return LoopBackOffCount() > BackOffsBefore; })) << "no rebuild";
    EXPECT_EQ(BackOffs(SleepsOf(Run->LoopThread()))[BackOffsBefore], 250u);

    ShowWholeDesktop();
    StopViewer();
}

void DuplicationsLost(FaultRecoveryTest&, platform::sim::SimulatedHost&, platform::sim::SimulatedDesktop& Desktop) {
    Desktop.SwitchDesktop();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExpectedFaultTest,
    testing::Values(
        ExpectedFault{"AccessLostOnAcquire",
                      [](auto&, auto& Host, auto&) {
                          Host.Faults().FailCall("IDXGIOutputDuplication::AcquireNextFrame", 1,
                                                 DXGI_ERROR_ACCESS_LOST);
                      }},
        ExpectedFault{"CaptureDeviceRemoved",
                      [](auto&, auto&, auto&) {
                          ASSERT_TRUE(RemoveLiveDevice(Made::Last, DXGI_ERROR_DEVICE_REMOVED));
                      }},
        ExpectedFault{"PresentationDeviceRemoved",
                      [](auto&, auto&, auto&) {
                          ASSERT_TRUE(RemoveLiveDevice(Made::First, DXGI_ERROR_DEVICE_RESET));
                      }},
        ExpectedFault{"DuplicationDeniedOnRebuild",
                      [](auto& Test, auto& Host, auto& Desktop) {
                          Desktop.FailDuplications(E_ACCESSDENIED, 1);
                          DuplicationsLost(Test, Host, Desktop);
                      }},
        ExpectedFault{"NoInputDesktopOnRebuild",
                      [](auto& Test, auto& Host, auto& Desktop) {
                          Host.Faults().FailCall("OpenInputDesktop", 1, ERROR_ACCESS_DENIED);
                          DuplicationsLost(Test, Host, Desktop);
                      }},
        ExpectedFault{"OutputAdded",
                      [](auto&, auto&, auto& Desktop) {
                          Desktop.AddOutput(MakeOutput(L"\\\\.\\DISPLAY3", {320, 0, 480, 120}));
                      }},
        ExpectedFault{"OutputRemoved", [](auto&, auto&, auto& Desktop) { ASSERT_TRUE(Desktop.RemoveOutput(1)); }}),
    [](const testing::TestParamInfo<ExpectedFault>& Info) { return Info.param.Name; });

TEST_F(FaultRecoveryTest, BackOffGrowsAcrossRepeatedFaultsAndStartsAgainAfterAQuietSpell) {
    ASSERT_NO_FATAL_FAILURE(StartViewer({MakeOutput(L"\\\\.\\DISPLAY1", {0, 0, 320, 200})}));

    // Every rebuild fails again until 22 capture threads could not reach the
    // input desktop: 23 waits in a row, each within two seconds of the last.
    Host->Faults().FailCall("OpenInputDesktop", 1, ERROR_ACCESS_DENIED, 22);
    Desktop->SwitchDesktop();
    ASSERT_TRUE(Eventually([&] { return LoopBackOffCount() == 23; }));
    ShowWholeDesktop();
    std::vector<uint32_t> Expected(21, 250);
    Expected.insert(Expected.end(), {2000, 2000});
    EXPECT_EQ(BackOffs(SleepsOf(Run->LoopThread())), Expected);

    Host->Clock().Advance(std::chrono::seconds(3));
    Desktop->SwitchDesktop();
    ASSERT_TRUE(Eventually([&] { return LoopBackOffCount() == 24; }));
    EXPECT_EQ(BackOffs(SleepsOf(Run->LoopThread())).back(), 250u);
    ShowWholeDesktop();
    StopViewer();
}

}  // namespace
}  // namespace system_test
