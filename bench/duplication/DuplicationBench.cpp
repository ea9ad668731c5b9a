// Capture-side costs on a 1920 x 1080 output of the simulated desktop with
// moving content: the host duplication alone, one capture pass through both
// managers, and a pass that redraws the whole output.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Displaymanager.h"
#include "DuplicationManager.h"
#include "ShaderPrograms.h"
#include "TextureDescription.h"
#include "hosts/sim/SimulatedDesktop.h"
#include "InstallSimulatedHost.h"
#include "OutputLayout.h"

namespace {

// A fresh simulated host with one 1920 x 1080 output of the given rotation.
struct Desktop {
    explicit Desktop(DXGI_MODE_ROTATION rotation) : host(platform::sim::InstallSimulatedHostForTest()) {
        const bool portrait = rotation == DXGI_MODE_ROTATION_ROTATE90 || rotation == DXGI_MODE_ROTATION_ROTATE270;
        const RECT area = portrait ? RECT{0, 0, 1080, 1920} : RECT{0, 0, 1920, 1080};
        desktop = std::make_unique<platform::sim::SimulatedDesktop>(
            std::vector<platform::HostOutputDesc>{test_support::MakeOutput(L"A", area, rotation)});
        desktop->Install(host);
    }
    std::shared_ptr<platform::sim::SimulatedHost> host;
    std::unique_ptr<platform::sim::SimulatedDesktop> desktop;
};

// A capture thread's device objects; false when one cannot be made.
bool MakeResources(TDX_RESOURCES& resources) {
    D3D_FEATURE_LEVEL level{};
    if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                 &resources.Device, &level, &resources.Context))) {
        return false;
    }
    ID3D11Device* device = resources.Device.Get();
    D3D11_SAMPLER_DESC sampler{};
    sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    sampler.ComparisonFunc = D3D11_COMPARISON_NEVER;
    sampler.MaxLOD = D3D11_FLOAT32_MAX;
    if (FAILED(device->CreateVertexShader(VertexShaderCode, VertexShaderCodeLength, nullptr, &resources.VertexShader)) ||
        FAILED(device->CreateInputLayout(QUAD_INPUT_LAYOUT, 2, VertexShaderCode, VertexShaderCodeLength,
                                         &resources.InputLayout)) ||
        FAILED(device->CreatePixelShader(PixelShaderCode, PixelShaderCodeLength, nullptr, &resources.PixelShader)) ||
        FAILED(device->CreateSamplerState(&sampler, &resources.Sampler))) {
        return false;
    }
    resources.Context->IASetInputLayout(resources.InputLayout.Get());
    return true;
}

void BM_HostDuplicationStreamed(benchmark::State& state) {
    Desktop fixture(DXGI_MODE_ROTATION(state.range(0)));
    std::unique_ptr<platform::IHostDuplication> duplication;
    if (FAILED(fixture.host->Outputs().OpenDuplication(0, fixture.host->Outputs().LayoutGeneration(), duplication))) {
        state.SkipWithError("no duplication");
        return;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    duplication->GetFrameSize(width, height);
    std::vector<uint8_t> memory(size_t(width) * height * 4);
    const platform::PixelBlock target{memory.data(), width * 4, width, height};
    fixture.desktop->SetStreaming(true);
    platform::HostFrame frame;
    for (auto _ : state) {
        if (duplication->AcquireNextFrame(0, target, frame) != S_OK) {
            state.SkipWithError("no frame");
            break;
        }
        duplication->ReleaseFrame();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostDuplicationStreamed)->Arg(DXGI_MODE_ROTATION_IDENTITY)->Arg(DXGI_MODE_ROTATION_ROTATE90);

// One capture pass: acquire, pointer, moves and dirty rectangles, release.
void CapturePasses(benchmark::State& state, bool wholeOutput) {
    Desktop fixture(DXGI_MODE_ROTATION(state.range(0)));
    const RECT bounds = fixture.desktop->Outputs()[0].desktop;
    TDX_RESOURCES resources;
    TDuplicationManager duplication;
    TDisplayManager display;
    const D3D11_TEXTURE2D_DESC desc = test_support::TextureDesc(
        UINT(bounds.right - bounds.left), UINT(bounds.bottom - bounds.top),
        D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    ComPtr<ID3D11Texture2D> shared;
    if (!MakeResources(resources) || FAILED(resources.Device->CreateTexture2D(&desc, nullptr, &shared)) ||
        duplication.InitializeDuplication(resources.Device.Get(), 0) != OUTCOME_SUCCESS) {
        state.SkipWithError("no capture set-up");
        return;
    }
    display.InitializeResources(resources);
    DXGI_OUTPUT_DESC output{};
    duplication.GetOutputDescription(output);
    fixture.desktop->SetStreaming(!wholeOutput);
    TFRAME_DATA frame{};
    TPOINTER_INFO pointer{};
    uint32_t seed = 1;
    for (auto _ : state) {
        if (wholeOutput) fixture.desktop->Paint(0, RECT{0, 0, 4000, 4000}, ++seed);
        bool timedOut = true;
        if (duplication.AcquireFrame(frame, timedOut) != OUTCOME_SUCCESS || timedOut ||
            duplication.UpdatePointer(pointer, frame.FrameInfo, bounds.left, bounds.top) != OUTCOME_SUCCESS ||
            display.ProcessFrame(frame, shared.Get(), bounds.left, bounds.top, output) != OUTCOME_SUCCESS ||
            duplication.ReleaseFrame() != OUTCOME_SUCCESS) {
            state.SkipWithError("capture pass failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    delete[] pointer.ShapeBuffer;
}

void BM_CapturePassStreamed(benchmark::State& state) { CapturePasses(state, false); }
BENCHMARK(BM_CapturePassStreamed)->Arg(DXGI_MODE_ROTATION_IDENTITY)->Arg(DXGI_MODE_ROTATION_ROTATE90)->Unit(benchmark::kMicrosecond);

void BM_CapturePassWholeOutput(benchmark::State& state) { CapturePasses(state, true); }
BENCHMARK(BM_CapturePassWholeOutput)->Arg(DXGI_MODE_ROTATION_IDENTITY)->Arg(DXGI_MODE_ROTATION_ROTATE90)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
