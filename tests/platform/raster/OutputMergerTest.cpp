// Output merger maths on 8-bit UNORM targets: conversion, blending, masks.
#include <gtest/gtest.h>

#include <limits>

#include "RasterFixture.h"
#include "raster/OutputMerger.h"

namespace raster_test {
namespace {

Float4 Rgba(float r, float g, float b, float a) { return Float4{{r, g, b, a}}; }

uint32_t Merge(uint32_t destination, const OutputMergerState& state, const Float4& colour) {
    Image target(1, 1);
    target.SetPixel(0, 0, destination);
    MergePixel(target.AsTarget(), state, 0, 0, colour);
    return target.Pixel(0, 0);
}

TEST(OutputMerger, UnormConversionRoundsToNearestAndClamps) {
    struct Case {
        float value;
        uint32_t expected;
    };
    const Case cases[] = {
        {0.0f, 0},   {1.0f, 255},   {0.5f, 128},  {127.49f / 255, 127}, {127.51f / 255, 128},
        {-3.0f, 0},  {7.0f, 255},   {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Channel(Merge(0, OutputMergerState{}, Rgba(c.value, 0, 0, 0)), 2), c.expected) << c.value;
    }
}

TEST(OutputMerger, SourceAlphaBlendingOfThePointer) {
    const OutputMergerState blend = SourceOverBlend();
    struct Case {
        const char* name;
        uint32_t destination;
        uint32_t r, g, b, a;  // source texel, 8-bit
        uint32_t expected;
    };
    const Case cases[] = {
        // colour = s * a + d * (1 - a), alpha = source alpha
        {"opaque source replaces", Bgra(1, 2, 3, 4), 200, 100, 50, 255, Bgra(200, 100, 50, 255)},
        {"transparent source keeps colour", Bgra(1, 2, 3, 4), 200, 100, 50, 0, Bgra(1, 2, 3, 0)},
        {"half red over blue", Bgra(0, 0, 255, 255), 255, 0, 0, 128, Bgra(128, 0, 127, 128)},
        {"rounding", Bgra(10, 20, 30, 40), 99, 150, 201, 77, Bgra(37, 59, 82, 77)},
    };
    for (const Case& c : cases) {
        const uint32_t got = Merge(c.destination, blend, Rgba(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f));
        EXPECT_EQ(got, c.expected) << c.name << std::hex << " got " << got;
    }
}

TEST(OutputMerger, OtherFactorsAndOperations) {
    const uint32_t destination = Bgra(200, 100, 40, 128);  // d = (0.784, 0.392, 0.157, 0.502)
    const Float4 source = Rgba(0.2f, 0.25f, 1.0f, 0.25f);  // red 51 / 255
    struct Case {
        const char* name;
        Blend src, dst;
        BlendOp op;
        uint32_t expectedRed;  // round(255 * result)
    };
    const Case cases[] = {
        {"one one add", Blend::One, Blend::One, BlendOp::Add, 251},
        {"subtract clamps at zero", Blend::One, Blend::One, BlendOp::Subtract, 0},
        {"reverse subtract", Blend::One, Blend::One, BlendOp::RevSubtract, 200 - 51},
        {"min ignores factors", Blend::Zero, Blend::Zero, BlendOp::Min, 51},
        {"max ignores factors", Blend::Zero, Blend::Zero, BlendOp::Max, 200},
        {"dest colour", Blend::DestColor, Blend::Zero, BlendOp::Add, 40},          // 51 * 200 / 255
        {"inverse dest alpha", Blend::InvDestAlpha, Blend::Zero, BlendOp::Add, 25},  // 51 * 127 / 255
        {"blend factor", Blend::BlendFactor, Blend::InvBlendFactor, BlendOp::Add, 163},  // 51 / 4 + 150
    };
    for (const Case& c : cases) {
        OutputMergerState state;
        state.blendEnable = true;
        state.srcBlend = c.src;
        state.destBlend = c.dst;
        state.blendOp = c.op;
        state.blendFactor = Rgba(0.25f, 0.25f, 0.25f, 0.25f);
        EXPECT_EQ(Channel(Merge(destination, state, source), 2), c.expectedRed) << c.name;
    }
    // The blended result is clamped: blue 1.0 + 40 / 255 stays 255.
    OutputMergerState add;
    add.blendEnable = true;
    add.destBlend = Blend::One;
    EXPECT_EQ(Channel(Merge(destination, add, source), 0), 255u);
}

TEST(OutputMerger, WriteMaskAndSampleMask) {
    const uint32_t destination = Bgra(1, 2, 3, 4);
    const Float4 white = Rgba(1, 1, 1, 1);
    OutputMergerState state;
    state.writeMask = kWriteRed | kWriteAlpha;
    EXPECT_EQ(Merge(destination, state, white), Bgra(255, 2, 3, 255));
    state.writeMask = kWriteGreen | kWriteBlue;
    EXPECT_EQ(Merge(destination, state, white), Bgra(1, 255, 255, 4));
    state.writeMask = kWriteAll;
    state.sampleMask = 0xFFFFFFFEu;  // sample 0 masked off: nothing kept
    EXPECT_EQ(Merge(destination, state, white), destination);
}

}  // namespace
}  // namespace raster_test
