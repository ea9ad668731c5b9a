// The whole window viewer on a two-output simulated desktop whose content
// keeps moving: how many frames the capture threads compose and the window
// presents per second, and how long it takes from an expected fault (lost
// access on acquiring a frame) to the window presenting the desktop again.
//
// The host's clock is real, so a recovery includes the back-off wait (250 ms
// for the first fault of a sequence) and the 100 ms pause per released
// capture thread. The "engine only" variant runs on the test clock, whose
// sleeps cost nothing, to show what tearing down and rebuilding costs itself.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "MainWindow.h"
#include "OutputManager.h"
#include "ThreadManager.h"
#include "WindowViewerMain.h"
#include "hosts/sim/SimulatedDesktop.h"
#include "hosts/sim/SimulatedHost.h"

namespace {

using platform::HostOutputDesc;
using platform::sim::SimulatedClock;
using platform::sim::SimulatedDesktop;
using platform::sim::SimulatedHost;
using platform::sim::SimulatedWindow;
using Clock = std::chrono::steady_clock;

HostOutputDesc Output(const wchar_t* Name, RECT Desktop) {
    HostOutputDesc Desc;
    Desc.name = Name;
    Desc.desktop = Desktop;
    return Desc;
}

template <class TCondition>
bool WaitFor(TCondition Condition) {
    const auto Deadline = Clock::now() + std::chrono::seconds(30);
    while (!Condition()) {
        if (Clock::now() > Deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The viewer on its own thread over a streaming desktop of two 1280 x 720
// outputs, in a window of half the desktop's size.
class RunningViewer {
public:
    explicit RunningViewer(SimulatedClock::Mode Mode)
        : Host(std::make_shared<SimulatedHost>(Mode)),
          Desktop({Output(L"\\\\.\\DISPLAY1", {0, 0, 1280, 720}), Output(L"\\\\.\\DISPLAY2", {1280, 0, 2560, 720})}) {
        platform::SetCurrentHost(Host);
        if (Mode == SimulatedClock::Mode::Test) Host->Clock().SetWaitScale(1.0);
        Desktop.Install(Host);
        Desktop.SetStreaming(true);
        Loop = std::thread([this] {
            WindowViewerMain<TOutputManager, TThreadmanager<TPlainThreadForm>, TDYNAMIC_WAIT>({});
            if (MainWindow && IsWindow(MainWindow)) DestroyWindow(MainWindow);
            UnregisterClassW(MAIN_WINDOW_CLASS, GetModuleHandleW(nullptr));
            MainWindow = nullptr;
            Ended = true;
        });
        WaitFor([&] { return !Host->Windows().Live().empty() || Ended; });
        if (!Ended) {
            Window = Host->Windows().Live().front();
            Window->Resize(1280, 360);
            Ready = WaitFor([&] { return Window->LastPresented().width == 1280; });
        }
    }

    ~RunningViewer() {
        if (Window) Window->RequestClose();
        Loop.join();
    }

    uint64_t Presents() const { return Window ? Window->PresentCount() : 0; }
    // Every composed frame is given back to its duplication once.
    uint32_t ComposedFrames() { return Host->Faults().CallCount("IDXGIOutputDuplication::ReleaseFrame"); }

    std::shared_ptr<SimulatedHost> Host;
    SimulatedDesktop Desktop;
    std::shared_ptr<SimulatedWindow> Window;
    std::atomic<bool> Ended{false};
    bool Ready = false;

private:
    std::thread Loop;
};

void BM_StreamingDesktop(benchmark::State& State) {
    RunningViewer Viewer(SimulatedClock::Mode::RealTime);
    if (!Viewer.Ready) {
        State.SkipWithError("the viewer did not start");
        return;
    }
    const uint64_t PresentsBefore = Viewer.Presents();
    const uint32_t FramesBefore = Viewer.ComposedFrames();
    for (auto _ : State) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    State.counters["presented"] =
        benchmark::Counter(static_cast<double>(Viewer.Presents() - PresentsBefore), benchmark::Counter::kIsRate);
    State.counters["composed"] =
        benchmark::Counter(static_cast<double>(Viewer.ComposedFrames() - FramesBefore), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamingDesktop)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

// From the fault to the first frame presented by the rebuilt viewer.
void RecoverFromLostAccess(benchmark::State& State, SimulatedClock::Mode Mode) {
    RunningViewer Viewer(Mode);
    if (!Viewer.Ready) {
        State.SkipWithError("the viewer did not start");
        return;
    }
    platform::FaultPlan& Faults = Viewer.Host->Faults();
    for (auto _ : State) {
        const uint32_t DevicesBefore = Faults.CallCount("D3D11CreateDevice");
        const auto Start = Clock::now();
        Faults.FailCall("IDXGIOutputDuplication::AcquireNextFrame", 1, DXGI_ERROR_ACCESS_LOST);
        // The presentation device and both capture devices are new once rebuilt.
        const bool Rebuilt = WaitFor([&] { return Faults.CallCount("D3D11CreateDevice") >= DevicesBefore + 3; });
        const uint64_t PresentsRebuilt = Viewer.Presents();
        const bool Shown = Rebuilt && WaitFor([&] { return Viewer.Presents() > PresentsRebuilt; });
        State.SetIterationTime(std::chrono::duration<double>(Clock::now() - Start).count());
        if (!Shown) {
            State.SkipWithError("the viewer did not recover");
            return;
        }
        // Past the back-off's two-second sequence, so every fault starts a new one.
        if (Mode == SimulatedClock::Mode::RealTime) std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        else Viewer.Host->Clock().Advance(std::chrono::milliseconds(2100));
    }
}

void BM_RecoveryFromLostAccess(benchmark::State& State) {
    RecoverFromLostAccess(State, SimulatedClock::Mode::RealTime);
}
BENCHMARK(BM_RecoveryFromLostAccess)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();

void BM_RecoveryFromLostAccessEngineOnly(benchmark::State& State) {
    RecoverFromLostAccess(State, SimulatedClock::Mode::Test);
}
BENCHMARK(BM_RecoveryFromLostAccessEngineOnly)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
