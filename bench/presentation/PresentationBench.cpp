// Cost of one presentation pass (RenderToWindow: the shared surface
// stretched into the window, the pointer on top, present) on the simulated
// host, for the surface and client sizes that matter, with the whole surface
// or only a 128 x 128 square changed between passes. The capture side's
// composition between passes is not timed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "OutputManager.h"
#include "InstallSimulatedHost.h"
#include "TestWindow.h"

namespace {

HWND CreateBenchWindow(UINT ClientWidth, UINT ClientHeight) {
    if (!test_support::RegisterTestWindowClass(L"PresentationBench", DefWindowProcW)) return nullptr;
    return test_support::CreateShownTestWindow(L"PresentationBench", L"bench", ClientWidth, ClientHeight);
}

// The capture side: hands a fresh frame over with key 1 before each pass.
struct Composer {
    ComPtr<ID3D11Device> Device;
    ComPtr<ID3D11DeviceContext> Context;
    ComPtr<ID3D11Texture2D> Surface;
    ComPtr<ID3D11Texture2D> Picture;
    ComPtr<IDXGIKeyedMutex> KeyedMutex;

    bool Open(HANDLE Handle, UINT Width, UINT Height) {
        if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                     &Device, nullptr, &Context)))
            return false;
        if (FAILED(Device->OpenSharedResource(Handle, IID_PPV_ARGS(&Surface)))) return false;
        if (FAILED(Surface.As(&KeyedMutex))) return false;
        std::vector<uint32_t> Pixels(static_cast<size_t>(Width) * Height);
        for (size_t Index = 0; Index < Pixels.size(); ++Index) Pixels[Index] = 0xFF000000u | uint32_t(Index * 2654435761u);
        D3D11_TEXTURE2D_DESC Desc{Width, Height, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                  D3D11_BIND_SHADER_RESOURCE, 0, 0};
        D3D11_SUBRESOURCE_DATA Data{Pixels.data(), Width * 4, 0};
        return SUCCEEDED(Device->CreateTexture2D(&Desc, &Data, &Picture));
    }
    // `Square` 0 copies the whole picture, else a square of that size that
    // moves a little every time.
    bool HandOver(UINT Square) {
        if (KeyedMutex->AcquireSync(0, 0) != S_OK) return false;
        if (Square == 0) {
            Context->CopyResource(Surface.Get(), Picture.Get());
        } else {
            ++Passes;
            const UINT Left = 64 + Passes % 7;
            const D3D11_BOX Box{Left, 64, 0, Left + Square, 64 + Square, 1};
            Context->CopySubresourceRegion(Surface.Get(), 0, 64, 64, 0, Picture.Get(), 0, &Box);
        }
        return KeyedMutex->ReleaseSync(1) == S_OK;
    }
    UINT Passes = 0;
};

enum PointerKind { NoPointer = 0, ColorPointer = 2, MonochromePointer = 1 };

void RenderPass(benchmark::State& State) {
    const UINT SurfaceWidth = static_cast<UINT>(State.range(0));
    const UINT SurfaceHeight = static_cast<UINT>(State.range(1));
    const UINT ClientWidth = static_cast<UINT>(State.range(2));
    const UINT ClientHeight = static_cast<UINT>(State.range(3));
    const auto Kind = static_cast<PointerKind>(State.range(4));
    const auto Square = static_cast<UINT>(State.range(5));

    auto Host = platform::sim::InstallSimulatedHostForTest();
    platform::HostOutputDesc Output;
    Output.desktop = RECT{0, 0, static_cast<LONG>(SurfaceWidth), static_cast<LONG>(SurfaceHeight)};
    Host->Outputs().Set({Output});
    HWND Window = CreateBenchWindow(ClientWidth, ClientHeight);

    TOutputManager Manager;
    INT OutputCount = 0;
    RECT Bounds{};
    Composer Capture;
    if (Manager.InitializeOutput(Window, -1, OutputCount, Bounds) != OUTCOME_SUCCESS ||
        !Capture.Open(Manager.GetSharedSurfaceHandle(), SurfaceWidth, SurfaceHeight)) {
        State.SkipWithError("set-up failed");
        return;
    }

    // A 32 x 32 pointer in the middle of the desktop.
    std::vector<BYTE> Shape(Kind == ColorPointer ? 32 * 32 * 4 : 4 * 64, 0);
    for (size_t Index = 0; Index < Shape.size(); ++Index) Shape[Index] = static_cast<BYTE>(Index * 37);
    TPOINTER_INFO Pointer{};
    Pointer.ShapeBuffer = Shape.data();
    Pointer.ShapeBufferSize = static_cast<UINT>(Shape.size());
    Pointer.ShapeInfo.Type = static_cast<UINT>(Kind);
    Pointer.ShapeInfo.Width = 32;
    Pointer.ShapeInfo.Height = Kind == ColorPointer ? 32 : 64;
    Pointer.ShapeInfo.Pitch = Kind == ColorPointer ? 128 : 4;
    Pointer.Position = POINT{static_cast<LONG>(SurfaceWidth / 2), static_cast<LONG>(SurfaceHeight / 2)};
    Pointer.Visible = Kind != NoPointer;

    bool Occluded = false;
    for (auto _ : State) {
        State.PauseTiming();
        const bool Handed = Capture.HandOver(Square);
        State.ResumeTiming();
        if (!Handed || Manager.RenderToWindow(Pointer, Occluded) != OUTCOME_SUCCESS) {
            State.SkipWithError("pass failed");
            break;
        }
    }
    State.counters["client_MPixel/s"] = benchmark::Counter(double(ClientWidth) * ClientHeight / 1e6,
                                                           benchmark::Counter::kIsIterationInvariantRate);
    Manager.ReleaseResources();
    DestroyWindow(Window);
}

BENCHMARK(RenderPass)
    ->ArgNames({"surface_w", "surface_h", "client_w", "client_h", "pointer", "square"})
    ->Args({1920, 1080, 1920, 1080, NoPointer, 0})
    ->Args({1920, 1080, 960, 540, NoPointer, 0})
    ->Args({3840, 1080, 1920, 1080, NoPointer, 0})
    ->Args({2560, 1440, 800, 450, NoPointer, 0})
    ->Args({1920, 1080, 960, 540, ColorPointer, 0})
    ->Args({1920, 1080, 960, 540, MonochromePointer, 0})
    ->Args({1920, 1080, 960, 540, NoPointer, 128})
    ->Args({1920, 1080, 960, 540, ColorPointer, 128})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
