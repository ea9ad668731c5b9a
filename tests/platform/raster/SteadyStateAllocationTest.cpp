// Draws in steady state must not allocate: the scratch buffers grow once and
// are reused. This program counts every operator new.
#include <gtest/gtest.h>


#include "AllocationCounter.h"
#include "RasterFixture.h"

namespace raster_test {
namespace {

TEST(SteadyStateAllocation, RepeatedDrawsAllocateNothing) {
    Image surface(96, 64);
    Image window(70, 50);
    Image pointer(12, 12);
    Image frame(96, 64);
    Mesh stretch;
    stretch.AddFullQuad();
    Mesh dirty;  // two 1:1 rectangles of the frame into the surface
    const float tex[4][2] = {{0, 0.5f}, {0, 0}, {0.5f, 0.5f}, {0.5f, 0}};
    dirty.AddQuad(-1, 1, 0, 0, tex);
    dirty.AddQuad(0, 0, 1, -1, tex);
    Mesh pointerQuad;
    const float full[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    pointerQuad.AddQuad(-0.1f, 0.2f, 0.15f, -0.1f, full);
    ConstantShader shader(Float4{{0.5f, 0.5f, 0.5f, 1.0f}});

    Rasterizer rasterizer;
    auto drawAll = [&] {
        SingleSampleStage fromSurface;
        fromSurface.texture = surface.AsTexture();
        SingleSampleStage fromPointer;
        fromPointer.texture = pointer.AsTexture();
        SingleSampleStage fromFrame;
        fromFrame.texture = frame.AsTexture();
        DrawCall call;
        call.vertices = stretch.Stream();
        call.viewport = FullViewport(window.width, window.height);
        call.target = window.AsTarget();
        call.pixel.singleSample = &fromSurface;
        EXPECT_EQ(rasterizer.Draw(call).fastQuads, 1u);
        call.vertices = pointerQuad.Stream();
        call.outputMerger = SourceOverBlend();
        call.pixel.singleSample = &fromPointer;
        EXPECT_EQ(rasterizer.Draw(call).fastQuads, 1u);
        call.vertices = dirty.Stream();
        call.viewport = FullViewport(surface.width, surface.height);
        call.target = surface.AsTarget();
        call.outputMerger = OutputMergerState{};
        call.pixel.singleSample = &fromFrame;
        EXPECT_EQ(rasterizer.Draw(call).fastQuads, 2u);
        call.pixel.singleSample = nullptr;
        call.pixel.shader = &shader;
        EXPECT_EQ(rasterizer.Draw(call).generalTriangles, 4u);
    };
    drawAll();  // warm-up: the scratch buffers grow here
    const uint64_t before = test_support::Allocations();
    for (int i = 0; i < 3; ++i) {
        drawAll();
    }
    EXPECT_EQ(test_support::Allocations() - before, 0u);
}

}  // namespace
}  // namespace raster_test
