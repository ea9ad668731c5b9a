// The change detector at 1920x1080, as the hosts use it: a frame compared
// with the one before inside a damage box that is mostly unchanged (a
// compositor's one box around changes far apart), and one where everything
// changed. Bytes per second count both frames read.
#include <benchmark/benchmark.h>

#include <vector>

#include "hosts/toolkit/ChangedTiles.h"
#include "hosts/toolkit/OpaqueBgra.h"

namespace {

using platform::PixelBlock;
using platform::toolkit::ByteOrder;
using platform::toolkit::ChangedTileScratch;
using platform::toolkit::CopyChangedTiles;
using platform::toolkit::CopyOpaque;
using platform::toolkit::SourceImage;

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;

void Compare(benchmark::State& state, bool everythingChanged) {
    std::vector<uint8_t> source(size_t{kWidth} * kHeight * 4);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 13 + i / 4096);
    std::vector<uint8_t> frame(source.size());
    const SourceImage image{{source.data(), kWidth * 4, kWidth, kHeight}, ByteOrder::BGRX, false, false};
    const PixelBlock target{frame.data(), kWidth * 4, kWidth, kHeight};
    const RECT whole{0, 0, LONG(kWidth), LONG(kHeight)};
    CopyOpaque(image, whole, target);
    // A 128x128 change in the box's corner.
    const RECT box{64, 64, 1088, 640};
    std::vector<RECT> changed;
    ChangedTileScratch scratch;
    uint8_t flip = 0;
    for (auto _ : state) {
        ++flip;
        const RECT& rect = everythingChanged ? whole : box;
        const LONG bottom = everythingChanged ? rect.bottom : rect.top + 128;
        for (LONG y = rect.top; y < bottom; ++y) {
            uint8_t* row = source.data() + size_t(y) * kWidth * 4;
            const LONG right = everythingChanged ? rect.right : rect.left + 128;
            for (LONG x = rect.left; x < right; ++x) row[size_t(x) * 4 + 1] = flip;
        }
        changed.clear();
        CopyChangedTiles(image, rect, target, changed, scratch);
        benchmark::DoNotOptimize(changed.data());
    }
    const RECT& rect = everythingChanged ? whole : box;
    state.SetBytesProcessed(int64_t(state.iterations()) * (rect.right - rect.left) * (rect.bottom - rect.top) * 8);
}

void MostlyUnchangedBox(benchmark::State& state) { Compare(state, false); }
void EverythingChanged(benchmark::State& state) { Compare(state, true); }

BENCHMARK(MostlyUnchangedBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(EverythingChanged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
