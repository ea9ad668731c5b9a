// Large scaled quads and large 1:1 copies (upright and turned, from textures
// with and without stored alpha) are split across worker threads; the result
// must be the same bytes as on one thread.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "RasterFixture.h"

namespace raster_test {
namespace {

struct BigCase {
    const char* name;
    uint32_t textureW, textureH, targetW, targetH;
    float tex[4][2];
    bool blend;
    bool alphaNotStored = false;
};

TEST(ParallelDraw, SplitQuadsGiveTheSameBytesAsOneThread) {
    const BigCase cases[] = {
        {"stretch down", 640, 300, 411, 257, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, false},
        {"stretch up, blended", 100, 90, 410, 300, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, true},
        {"wide and few rows", 2000, 40, 1900, 35, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, false},
        {"2:1 across, 1:1 down", 1200, 120, 600, 120, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, false},
        // Stretches are split only from 16 MiB read or written on.
        {"stretch down from 16 MiB", 2048, 2048, 1000, 700, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, false},
        {"stretch up to 16 MiB, blended", 300, 200, 2048, 2048, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, true},
        {"2:1 from 16 MiB", 2048, 2048, 1024, 1024, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, false},
        {"1:1 copy of 16 MiB", 2048, 2048, 2048, 2048, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, false, true},
        {"turned 1:1 copy of 16 MiB", 1024, 4096, 4096, 1024, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}, false},
    };
    std::mt19937 rng(99);
    for (const BigCase& c : cases) {
        Image texture(c.textureW, c.textureH);
        texture.FillRandom(rng);
        Image background(c.targetW, c.targetH);
        background.FillRandom(rng);
        Mesh mesh;
        mesh.AddQuad(-1, 1, 1, -1, c.tex);
        SingleSampleStage stage;
        stage.texture = texture.AsTexture();
        if (c.alphaNotStored) stage.texture.layout = PixelLayout::B8G8R8X8;
        auto draw = [&](uint32_t threads, uint32_t repeats) {
            Image target = background;
            DrawCall call;
            call.vertices = mesh.Stream();
            call.viewport = FullViewport(c.targetW, c.targetH);
            call.target = target.AsTarget();
            call.outputMerger = c.blend ? SourceOverBlend() : OutputMergerState{};
            call.pixel.singleSample = &stage;
            Rasterizer rasterizer;
            rasterizer.SetConcurrency(threads);
            for (uint32_t i = 0; i < repeats; ++i) {
                target.bytes = background.bytes;
                EXPECT_EQ(rasterizer.Draw(call).fastQuads, 1u) << c.name;
            }
            return target;
        };
        const Image single = draw(1, 1);
        // Several draws on one pool: later jobs must not meet stale workers.
        const Image split = draw(4, 5);
        ASSERT_EQ(single.bytes, split.bytes) << c.name;
    }
}

}  // namespace
}  // namespace raster_test
