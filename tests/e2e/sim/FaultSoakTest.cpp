// A few hundred expected faults of every kind, injected at random moments
// while the viewer runs and the desktop changes: the viewer rides all of them
// out, shows the desktop at the end and leaves nothing behind (the address
// sanitizer build checks for leaks at exit).
#include <random>

#include "SystemFixture.h"
#include "SimulatedDesktopRandomScript.h"

namespace system_test {
namespace {

using platform::HostOutputDesc;

constexpr uint32_t SEED = 20261220;
constexpr int INJECTIONS = 300;

std::vector<HostOutputDesc> BaseLayout() {
    return {MakeOutput(L"\\\\.\\DISPLAY1", {0, 0, 192, 120}), MakeOutput(L"\\\\.\\DISPLAY2", {-128, -40, 0, 88})};
}

class FaultSoakTest : public SystemTest {
protected:
    // Calls the viewer makes in every state (building, capturing, drawing).
    uint32_t ViewerCalls() {
        platform::FaultPlan& Faults = Host->Faults();
        return Faults.CallCount("D3D11CreateDevice") + Faults.CallCount("IDXGIOutputDuplication::AcquireNextFrame") +
               Faults.CallCount("IDXGISwapChain::Present");
    }

    // One random expected fault, or a burst of desktop activity. A capture
    // device lost while its thread looks for an output that a layout change
    // has just taken away is an unexpected error by design (the output
    // enumeration expects no removed device), so capture devices are lost
    // only in the first half of the run and layouts change only in the second.
    void InjectOne(std::mt19937& Random, platform::sim::SimulatedDesktopRandomScript& Script, bool LayoutPhase) {
        platform::FaultPlan& Faults = Host->Faults();
        uint32_t Kind = Random() % 10;
        if (LayoutPhase && Kind == 2) Kind = 8;
        if (!LayoutPhase && Kind == 8) Kind = 2;
        switch (Kind) {
            case 0: Faults.FailCall("IDXGIOutputDuplication::AcquireNextFrame", 1, DXGI_ERROR_ACCESS_LOST); break;
            case 1: Desktop->SwitchDesktop(); break;
            case 2: RemoveLiveDevice(Made::Last, DXGI_ERROR_DEVICE_REMOVED); break;
            case 3: RemoveLiveDevice(Made::First, DXGI_ERROR_DEVICE_RESET); break;
            case 4:
                Desktop->FailDuplications(E_ACCESSDENIED, 1);
                Desktop->SwitchDesktop();
                break;
            case 5:
                Faults.FailCall("OpenInputDesktop", 1, ERROR_ACCESS_DENIED);
                Desktop->SwitchDesktop();
                break;
            case 6: Faults.FailCall("IDXGIKeyedMutex::AcquireSync", 1, DXGI_ERROR_DEVICE_REMOVED); break;
            case 7: Faults.FailCall("IDXGIKeyedMutex::ReleaseSync", 1, DXGI_ERROR_ACCESS_LOST); break;
            case 8:
                // A third output comes and goes.
                if (Desktop->OutputCount() == 2)
                    Desktop->AddOutput(
                        MakeOutput(L"\\\\.\\DISPLAY3", {192, 20, 272, 148}, DXGI_MODE_ROTATION_ROTATE270));
                else
                    Desktop->RemoveOutput(2);
                break;
            default:
                for (int Step = 0; Step < 5; ++Step) Script.Step();
                break;
        }
    }
};

TEST_F(FaultSoakTest, RidesOutRandomExpectedFaultsAndLeavesNothingBehind) {
    SCOPED_TRACE("seed " + std::to_string(SEED));
    StartDesktop(BaseLayout());
    platform::sim::SimulatedDesktopRandomScript Script(*Desktop, SEED);
    std::mt19937 Random(SEED);
    ViewerRun Run(Host);
    ASSERT_NE(Run.Window(), nullptr);

    for (int Injection = 0; Injection < INJECTIONS && !Run.Ended(); ++Injection) {
        // Injections follow the viewer's pace, not the clock's: on a loaded
        // machine a starved viewer would otherwise take in a pile of them as one.
        InjectOne(Random, Script, Injection >= INJECTIONS / 2);
        const uint32_t CallsBefore = ViewerCalls();
        // Faults land in every state: building, waiting for a frame, composing, drawing.
        std::this_thread::sleep_for(std::chrono::microseconds(Random() % 3000));
        ASSERT_TRUE(Eventually([&] { return ViewerCalls() != CallsBefore || Run.Ended(); }))
            << "the viewer stopped calling the desktop";
    }
    ASSERT_FALSE(Run.Ended()) << "an expected fault ended the viewer";
    std::vector<uint32_t> BackOffs = SleepsOf(Run.LoopThread());
    std::erase(BackOffs, 100u);
    EXPECT_GT(BackOffs.size(), static_cast<size_t>(INJECTIONS / 10)) << "the faults hardly reached the viewer";

    Host->Faults().Clear();
    Desktop->FailDuplications(S_OK, 0);
    Desktop->ShowPointer(false);
    const RECT Bounds = CapturedBounds(Desktop->Outputs(), -1);
    ASSERT_TRUE(ShowAtSize(Run, *Desktop, static_cast<UINT>(Bounds.right - Bounds.left),
                           static_cast<UINT>(Bounds.bottom - Bounds.top)));
    Desktop->Paint(0, RECT{4, 4, 60, 40}, 77);
    EXPECT_TRUE(ShowsDesktop(Run, [&] { return ExpectedDesktop(*Desktop, -1); }));

    EXPECT_EQ(Run.Close(), 0);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(Desktop->OpenDuplicationCount(), 0u);
    EXPECT_EQ(LiveDeviceCount(), 0u);
}

}  // namespace
}  // namespace system_test
