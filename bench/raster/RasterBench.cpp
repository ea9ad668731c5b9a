// Drawing speed of the rasterizer on this system's draws: the full-window
// stretch of a 3840 x 1080 surface into 1920 x 1080, of the comparison
// script's desktops into its 960 x 540 viewer and of a 1920 x 1080 desktop
// into windows of other sizes, and dirty rectangles
// covering 1920 x 1080 at 1:1 in each rotation. Each reports MPixel/s of
// target pixels and "vs_memcpy", the ratio of a memcpy of the same target
// bytes (timed in the same run) to the draw: 1.0 means memcpy speed.
// The copies always run on the calling thread; for the stretch, "threads" is
// the rasterizer's concurrency (1: the calling thread only). memcpy always
// runs on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "RotatedDirtyRect.h"
#include "raster/PixelStorage.h"
#include "raster/Rasterizer.h"

namespace {

using namespace platform::raster;
using Clock = std::chrono::steady_clock;

// Random pixels in storage as the device allocates it for textures.
struct Image {
    uint32_t width, height, pitch;
    PixelStorage bytes;
    Image(uint32_t w, uint32_t h)
        : width(w), height(h), pitch(w * 4), bytes(AllocatePixelStorage(size_t{w} * h * 4)) {
        std::mt19937 rng(7);
        for (size_t i = 0; i < size_t{pitch} * height; ++i) {
            bytes[i] = static_cast<uint8_t>(rng());
        }
    }
    RenderTarget AsTarget() { return RenderTarget{bytes.get(), pitch, width, height, PixelLayout::B8G8R8A8}; }
    TextureView AsTexture() const { return TextureView{bytes.get(), pitch, width, height, PixelLayout::B8G8R8A8}; }
};

struct Vertices {
    std::vector<Float4> registers;
    void Add(float x, float y, float u, float v) {
        registers.push_back(Float4{{x, y, 0.0f, 1.0f}});
        registers.push_back(Float4{{u, v, 0.0f, 0.0f}});
    }
    VertexStream Stream() const {
        return VertexStream{registers.data(), static_cast<uint32_t>(registers.size() / 2), 2, 0};
    }
};

// Mean time of a memcpy of `bytes` bytes between two warm buffers (in the
// same storage as the images), in seconds, measured like the draws: many
// back-to-back runs.
double MemcpySeconds(size_t bytes) {
    const PixelStorage from = AllocatePixelStorage(bytes), to = AllocatePixelStorage(bytes);
    std::memcpy(to.get(), from.get(), bytes);
    constexpr int kRuns = 200;
    const auto t0 = Clock::now();
    for (int i = 0; i < kRuns; ++i) {
        std::memcpy(to.get(), from.get(), bytes);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() / kRuns;
}

void RunDraws(benchmark::State& state, Rasterizer& rasterizer, const DrawCall& call, uint64_t pixels) {
    const double memcpySeconds = MemcpySeconds(pixels * 4);
    rasterizer.Draw(call);  // warm the scratch buffers
    const auto t0 = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(rasterizer.Draw(call));
        benchmark::ClobberMemory();
    }
    const double perDraw = std::chrono::duration<double>(Clock::now() - t0).count() /
                           static_cast<double>(state.iterations());
    state.counters["MPixel/s"] = benchmark::Counter(static_cast<double>(pixels) / perDraw / 1e6);
    state.counters["vs_memcpy"] = benchmark::Counter(memcpySeconds / perDraw);
    state.counters["ms/draw"] = benchmark::Counter(perDraw * 1e3);
}

// The whole surface stretched over a window of `window`'s size.
void RunStretch(benchmark::State& state, const Image& surface, Image& window, uint32_t threads) {
    Vertices quad;
    quad.Add(-1, -1, 0, 1);
    quad.Add(-1, 1, 0, 0);
    quad.Add(1, -1, 1, 1);
    quad.Add(1, -1, 1, 1);
    quad.Add(-1, 1, 0, 0);
    quad.Add(1, 1, 1, 0);
    SingleSampleStage stage;
    stage.texture = surface.AsTexture();
    DrawCall call;
    call.vertices = quad.Stream();
    call.viewport = Viewport{0, 0, static_cast<float>(window.width), static_cast<float>(window.height), 0, 1};
    call.target = window.AsTarget();
    call.pixel.singleSample = &stage;
    Rasterizer rasterizer;
    rasterizer.SetConcurrency(threads);
    if (rasterizer.Draw(call).fastQuads != 1) {
        state.SkipWithError("the stretch did not take a fast path");
        return;
    }
    RunDraws(state, rasterizer, call, uint64_t{window.width} * window.height);
}

void BM_FullWindowStretch(benchmark::State& state) {
    const Image surface(3840, 1080);
    Image window(1920, 1080);
    RunStretch(state, surface, window, static_cast<uint32_t>(state.range(0)));
}
BENCHMARK(BM_FullWindowStretch)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The comparison script's desktops (1920 x 1080, 3840 x 2160, three of those
// side by side) in its 960 x 540 viewer, on one thread.
void BM_ViewerStretch(benchmark::State& state) {
    const Image surface(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)));
    Image window(960, 540);
    RunStretch(state, surface, window, 1);
}
BENCHMARK(BM_ViewerStretch)
    ->ArgNames({"width", "height"})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Args({11520, 2160})
    ->Unit(benchmark::kMillisecond);

// A 1920 x 1080 desktop in viewer windows of other sizes: downscales at
// ratios that are not whole (1.5, 1.92, 1.41) and an upscale, on one thread.
void BM_WindowSizeStretch(benchmark::State& state) {
    const Image surface(1920, 1080);
    Image window(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)));
    RunStretch(state, surface, window, 1);
}
BENCHMARK(BM_WindowSizeStretch)
    ->ArgNames({"width", "height"})
    ->Args({1280, 720})
    ->Args({1000, 562})
    ->Args({1366, 768})
    ->Args({2560, 1440})
    ->Unit(benchmark::kMillisecond);

// Dirty rectangles tiling a 1920 x 1080 output (a 4 x 4 grid of 480 x 270,
// or the whole output as one: a full-screen change),
// with the engine's vertex arithmetic, drawn into a 1920 x 1080 surface.
void BM_DirtyRects(benchmark::State& state) {
    const int rotation = static_cast<int>(state.range(0));
    const bool turned = rotation == 2 || rotation == 4;
    const int ow = 1920, oh = 1080;
    const int fw = turned ? oh : ow, fh = turned ? ow : oh;
    Image frame(static_cast<uint32_t>(fw), static_cast<uint32_t>(fh));
    Image shared(1920, 1080);
    const int cx = 960, cy = 540;
    Vertices vertices;
    const int columns = static_cast<int>(state.range(1)), rows = columns;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const int l = i * fw / columns, r = (i + 1) * fw / columns;
            const int t = j * fh / rows, b = (j + 1) * fh / rows;
            const test_support::RotatedDirtyRect turned = test_support::RotateDirtyRect(rotation, l, t, r, b, ow, oh);
            const int32_t (&d)[4] = turned.destination;
            const int32_t (&tex)[4][2] = turned.texel;
            auto x = [&](int v) { return static_cast<float>(static_cast<double>(v - cx) / cx); };
            auto y = [&](int v) { return -static_cast<float>(static_cast<double>(v - cy) / cy); };
            auto u = [&](int k) { return static_cast<float>(static_cast<double>(tex[k][0]) / fw); };
            auto v = [&](int k) { return static_cast<float>(static_cast<double>(tex[k][1]) / fh); };
            vertices.Add(x(d[0]), y(d[3]), u(0), v(0));
            vertices.Add(x(d[0]), y(d[1]), u(1), v(1));
            vertices.Add(x(d[2]), y(d[3]), u(2), v(2));
            vertices.Add(x(d[2]), y(d[3]), u(2), v(2));
            vertices.Add(x(d[0]), y(d[1]), u(1), v(1));
            vertices.Add(x(d[2]), y(d[1]), u(3), v(3));
        }
    }
    SingleSampleStage stage;
    stage.texture = frame.AsTexture();
    DrawCall call;
    call.vertices = vertices.Stream();
    call.viewport = Viewport{0, 0, 1920, 1080, 0, 1};
    call.target = shared.AsTarget();
    call.pixel.singleSample = &stage;
    Rasterizer rasterizer;
    if (rasterizer.Draw(call).fastQuads != static_cast<uint32_t>(columns * rows)) {
        state.SkipWithError("a dirty rectangle did not take a fast path");
        return;
    }
    RunDraws(state, rasterizer, call, uint64_t{1920} * 1080);
}
BENCHMARK(BM_DirtyRects)
    ->ArgNames({"rotation", "grid"})
    ->ArgsProduct({{1, 2, 3, 4}, {4, 1}})
    ->Unit(benchmark::kMillisecond);

// The pointer: a 32 x 32 colour shape blended at 1:1 and in a scaled window.
void BM_PointerBlend(benchmark::State& state) {
    const bool scaled = state.range(0) != 0;
    Image shape(32, 32);
    Image window(scaled ? 1280 : 1920, scaled ? 720 : 1080);
    const int cx = 960, cy = 540, l = 1000, t = 500;
    auto x = [&](int v) { return static_cast<float>(static_cast<double>(v - cx) / cx); };
    auto y = [&](int v) { return -static_cast<float>(static_cast<double>(v - cy) / cy); };
    Vertices quad;
    quad.Add(x(l), y(t + 32), 0, 1);
    quad.Add(x(l), y(t), 0, 0);
    quad.Add(x(l + 32), y(t + 32), 1, 1);
    quad.Add(x(l + 32), y(t + 32), 1, 1);
    quad.Add(x(l), y(t), 0, 0);
    quad.Add(x(l + 32), y(t), 1, 0);
    SingleSampleStage stage;
    stage.texture = shape.AsTexture();
    DrawCall call;
    call.vertices = quad.Stream();
    call.viewport = Viewport{0, 0, static_cast<float>(window.width), static_cast<float>(window.height), 0, 1};
    call.target = window.AsTarget();
    call.outputMerger.blendEnable = true;
    call.outputMerger.srcBlend = Blend::SrcAlpha;
    call.outputMerger.destBlend = Blend::InvSrcAlpha;
    call.pixel.singleSample = &stage;
    Rasterizer rasterizer;
    if (rasterizer.Draw(call).fastQuads != 1) {
        state.SkipWithError("the pointer did not take a fast path");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(rasterizer.Draw(call));
    }
}
BENCHMARK(BM_PointerBlend)->ArgName("scaled")->DenseRange(0, 1);

// The yardstick: one memcpy of a 1920 x 1080 target's bytes.
void BM_Memcpy(benchmark::State& state) {
    const size_t bytes = size_t{1920} * 1080 * 4;
    const PixelStorage from = AllocatePixelStorage(bytes), to = AllocatePixelStorage(bytes);
    for (auto _ : state) {
        std::memcpy(to.get(), from.get(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
