#include "SystemFixture.h"

#include <cstring>

#include "InstallSimulatedHost.h"
#include "OutputManager.h"
#include "ThreadManager.h"
#include "WindowViewerMain.h"
#include "WindowViewerReset.h"
#include "d3d11/Device.h"
#include "d3d11/DeviceRegistry.h"

namespace system_test {

using platform::HostOutputDesc;
using platform::sim::SimulatedDesktop;
using platform::sim::SimulatedHost;
using platform::sim::SimulatedWindow;

RECT CapturedBounds(const std::vector<HostOutputDesc>& Outputs, INT SingleOutput) {
    if (SingleOutput >= 0) return Outputs.at(static_cast<size_t>(SingleOutput)).desktop;
    return test_support::DesktopBoundsOf(Outputs);
}

Image ExpectedDesktop(const SimulatedDesktop& Desktop, INT SingleOutput, const platform::HostPointerShape* Pointer) {
    const std::vector<HostOutputDesc> Outputs = Desktop.Outputs();
    const RECT Bounds = CapturedBounds(Outputs, SingleOutput);
    const UINT Width = static_cast<UINT>(Bounds.right - Bounds.left);
    const UINT Height = static_cast<UINT>(Bounds.bottom - Bounds.top);
    Image Expected{Width, Height, std::vector<uint32_t>(static_cast<size_t>(Width) * Height, 0)};

    for (UINT Index = 0; Index < Outputs.size(); ++Index) {
        if (SingleOutput >= 0 && Index != static_cast<UINT>(SingleOutput)) continue;
        platform::sim::SimulatedOutputImage Output;
        if (!Desktop.ReadOutputImage(Index, Output)) continue;
        const LONG Left = Outputs[Index].desktop.left - Bounds.left;
        const LONG Top = Outputs[Index].desktop.top - Bounds.top;
        for (UINT Y = 0; Y < Output.height; ++Y) {
            std::memcpy(&Expected.At(static_cast<UINT>(Left), static_cast<UINT>(Top) + Y),
                        &Output.pixels[static_cast<size_t>(Y) * Output.width], Output.width * 4);
        }
    }

    if (Pointer) {
        const POINT Spot = Desktop.PointerHotSpot();
        const DXGI_OUTDUPL_POINTER_SHAPE_INFO& Info = Pointer->info;
        for (UINT Y = 0; Y < Info.Height; ++Y) {
            for (UINT X = 0; X < Info.Width; ++X) {
                const LONG At_X = Spot.x - Bounds.left + static_cast<LONG>(X);
                const LONG At_Y = Spot.y - Bounds.top + static_cast<LONG>(Y);
                if (At_X < 0 || At_Y < 0 || At_X >= static_cast<LONG>(Width) || At_Y >= static_cast<LONG>(Height))
                    continue;
                uint32_t Pixel = 0;
                std::memcpy(&Pixel, &Pointer->bytes[static_cast<size_t>(Y) * Info.Pitch + X * 4], 4);
                Expected.At(static_cast<UINT>(At_X), static_cast<UINT>(At_Y)) = Pixel;
            }
        }
    }
    return Expected;
}

platform::HostPointerShape OpaqueColorPointer(UINT Width, UINT Height, uint32_t Seed) {
    platform::HostPointerShape Shape;
    Shape.info.Type = DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR;
    Shape.info.Width = Width;
    Shape.info.Height = Height;
    Shape.info.Pitch = Width * 4;
    Shape.info.HotSpot = POINT{0, 0};
    Shape.bytes.resize(static_cast<size_t>(Width) * Height * 4);
    for (UINT Index = 0; Index < Width * Height; ++Index) {
        const uint32_t Pixel = 0xFF000000u | ((Seed + Index * 2654435761u) & 0x00FFFFFFu);
        std::memcpy(&Shape.bytes[static_cast<size_t>(Index) * 4], &Pixel, 4);
    }
    return Shape;
}

Image FromBgra(const uint8_t* Pixels, UINT Pitch, UINT Width, UINT Height) {
    Image Result{Width, Height, std::vector<uint32_t>(static_cast<size_t>(Width) * Height)};
    for (UINT Y = 0; Y < Height; ++Y)
        std::memcpy(&Result.At(0, Y), Pixels + static_cast<size_t>(Y) * Pitch, static_cast<size_t>(Width) * 4);
    return Result;
}

Image FromPresented(const SimulatedWindow::Image& Presented) {
    if (Presented.width == 0 || Presented.height == 0) return Image{};
    return FromBgra(Presented.pixels.data(), Presented.width * 4, Presented.width, Presented.height);
}

size_t LiveDeviceCount() {
    size_t Count = 0;
    platform::d3d11::DeviceRegistry::Instance().ForEach([&](platform::d3d11::Device&) { ++Count; });
    return Count;
}

bool RemoveLiveDevice(Made Which, HRESULT Reason) {
    const size_t Count = LiveDeviceCount();
    if (Count == 0) return false;
    const size_t Chosen = Which == Made::First ? 0 : Count - 1;
    size_t Index = 0;
    bool Removed = false;
    // The registry stays locked while it is visited, so the device cannot go meanwhile.
    platform::d3d11::DeviceRegistry::Instance().ForEach([&](platform::d3d11::Device& Device) {
        if (Index++ != Chosen) return;
        Device.Remove(Reason);
        Removed = true;
    });
    return Removed;
}

bool Eventually(const std::function<bool()>& Condition) {
    const auto Deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > Deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void SystemTest::StartDesktop(std::vector<HostOutputDesc> Outputs) {
    Host = platform::sim::InstallSimulatedHostForTest();
    // Time-outs block a hundredth of their length: long enough that idle
    // threads do not spin, short enough that nothing waits for them.
    Host->Clock().SetWaitScale(0.01);
    Desktop = std::make_unique<SimulatedDesktop>(std::move(Outputs));
    Desktop->Install(Host);
    Desktop->ShowPointer(false);
}

std::vector<std::wstring> SystemTest::BoxTexts() const {
    std::vector<std::wstring> Texts;
    for (const auto& Box : Host->MessageBoxes().Shown()) Texts.push_back(Box.text);
    return Texts;
}

std::vector<uint32_t> SystemTest::SleepsOf(std::thread::id Thread) const {
    std::vector<uint32_t> Sleeps;
    for (const auto& Sleep : Host->Clock().Sleeps()) {
        if (Sleep.thread == Thread) Sleeps.push_back(Sleep.milliseconds);
    }
    return Sleeps;
}

ViewerRun::ViewerRun(std::shared_ptr<SimulatedHost> RunHost, std::vector<std::wstring> Arguments)
    : Host(std::move(RunHost)), Thread([this, Arguments = std::move(Arguments)] { Run(Arguments); }) {}

ViewerRun::~ViewerRun() {
    if (!Thread.joinable()) return;
    if (!HasEnded) {
        for (const auto& Window : Host->Windows().Live()) Window->RequestClose();
    }
    Thread.join();
}

void ViewerRun::Run(std::vector<std::wstring> Arguments) {
    ExitCode = WindowViewerMain<TOutputManager, TThreadmanager<TPlainThreadForm>, TDYNAMIC_WAIT>(Arguments);
    ResetWindowViewer();
    HasEnded = true;
}

SimulatedWindow* ViewerRun::Window() {
    std::shared_ptr<SimulatedWindow> Found;
    const bool Made = Eventually([&] {
        const auto Windows = Host->Windows().Live();
        if (!Windows.empty()) Found = Windows.front();
        return Found != nullptr || HasEnded;
    });
    EXPECT_TRUE(Made && Found) << "the viewer made no window";
    // The host keeps the window until it is destroyed, which only this run's thread does.
    return Found.get();
}

int ViewerRun::Close() {
    if (SimulatedWindow* MainHostWindow = Window()) MainHostWindow->RequestClose();
    return Join();
}

int ViewerRun::Join() {
    EXPECT_TRUE(Eventually([&] { return HasEnded.load(); })) << "the viewer did not end";
    if (Thread.joinable()) Thread.join();
    return ExitCode;
}

bool ShowAtSize(ViewerRun& Run, SimulatedDesktop& Desktop, UINT Width, UINT Height) {
    SimulatedWindow* Window = Run.Window();
    if (!Window) return false;
    Window->Resize(Width, Height);
    Desktop.SetStreaming(true);
    const bool Shown = Eventually([&] {
        const auto Presented = Window->LastPresented();
        return Presented.width == Width && Presented.height == Height;
    });
    Desktop.SetStreaming(false);
    EXPECT_TRUE(Shown) << "no frame of " << Width << "x" << Height << " was presented";
    return Shown;
}

bool ShowsDesktop(ViewerRun& Run, const std::function<Image()>& Expected, int Tolerance) {
    SimulatedWindow* Window = Run.Window();
    if (!Window) return false;
    int LastDifference = -1;
    std::string LastSizes;
    const bool Shown = Eventually([&] {
        const Image Presented = FromPresented(Window->LastPresented());
        if (Presented.Pixels.empty()) return false;
        Image Wanted = Expected();
        if (Wanted.Width != Presented.Width || Wanted.Height != Presented.Height)
            Wanted = presentation_test::ScaleBilinear(Wanted, Presented.Width, Presented.Height);
        LastDifference = presentation_test::MaxChannelDifference(Presented, Wanted);
        LastSizes = std::to_string(Presented.Width) + "x" + std::to_string(Presented.Height);
        return LastDifference <= Tolerance;
    });
    EXPECT_TRUE(Shown) << "the window (" << LastSizes << ") never showed the desktop; last largest channel "
                       << "difference " << LastDifference;
    return Shown;
}

}  // namespace system_test
