// Texture sampling: texel-centre conventions, filters, address modes and the
// slot sampler the shader interpreter uses.
#include <gtest/gtest.h>

#include "RasterFixture.h"

namespace raster_test {
namespace {

// A 4 x 2 texture whose red channel is 10 * (x + 1) + 100 * y, green 7, blue
// 3 * x, alpha 255 - x.
Image MakeTexture() {
    Image t(4, 2);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            t.SetPixel(x, y, Bgra(10 * (x + 1) + 100 * y, 7, 3 * x, 255 - x));
        }
    }
    return t;
}

float Red(uint32_t x, uint32_t y) { return (10.0f * (x + 1) + 100.0f * y) / 255.0f; }

SamplerDesc Sampler(Filter filter, AddressMode mode) {
    SamplerDesc s;
    s.filter = filter;
    s.addressU = mode;
    s.addressV = mode;
    s.borderColor = Float4{{0.25f, 0.5f, 0.75f, 1.0f}};
    return s;
}

TEST(Sampling, TexelCentresReturnTheTexelExactly) {
    const Image image = MakeTexture();
    const TextureView t = image.AsTexture();
    for (Filter f : {Filter::MinMagMipLinear, Filter::MinMagMipPoint}) {
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                const Float4 s = SampleTexture(t, Sampler(f, AddressMode::Clamp), (x + 0.5f) / 4, (y + 0.5f) / 2);
                EXPECT_EQ(s[0], Red(x, y)) << static_cast<int>(f) << " at " << x << ", " << y;
                EXPECT_EQ(s[1], 7.0f / 255.0f);
                EXPECT_EQ(s[2], 3.0f * x / 255.0f);
                EXPECT_EQ(s[3], (255.0f - x) / 255.0f);
            }
        }
    }
}

TEST(Sampling, LinearFilterStartsHalfATexelBeforeTheCoordinate) {
    const Image image = MakeTexture();
    const TextureView t = image.AsTexture();
    const SamplerDesc linear = Sampler(Filter::MinMagMipLinear, AddressMode::Clamp);
    // u * 4 - 0.5 = 1.25: a quarter of the way from texel 1 to texel 2.
    EXPECT_FLOAT_EQ(SampleTexture(t, linear, 1.75f / 4, 0.25f)[0], 0.75f * Red(1, 0) + 0.25f * Red(2, 0));
    // Halfway between rows too.
    EXPECT_FLOAT_EQ(SampleTexture(t, linear, 1.75f / 4, 0.5f)[0],
                    0.5f * (0.75f * Red(1, 0) + 0.25f * Red(2, 0)) + 0.5f * (0.75f * Red(1, 1) + 0.25f * Red(2, 1)));
    // Weights are whole 1/256 steps: 1/1000 of a texel past a centre rounds onto it.
    EXPECT_EQ(SampleTexture(t, linear, (1.5f + 0.001f) / 4, 0.25f)[0], Red(1, 0));
}

TEST(Sampling, PointFilterTakesTheTexelTheCoordinateFallsIn) {
    const Image image = MakeTexture();
    const TextureView t = image.AsTexture();
    const SamplerDesc point = Sampler(Filter::MinMagMipPoint, AddressMode::Clamp);
    EXPECT_EQ(SampleTexture(t, point, 1.01f / 4, 0.25f)[0], Red(1, 0));
    EXPECT_EQ(SampleTexture(t, point, 1.99f / 4, 0.25f)[0], Red(1, 0));
    EXPECT_EQ(SampleTexture(t, point, 2.0f / 4, 0.25f)[0], Red(2, 0));
}

TEST(Sampling, AddressModesOutsideTheTexture) {
    const Image image = MakeTexture();
    const TextureView t = image.AsTexture();
    struct Case {
        const char* name;
        AddressMode mode;
        float texelX;   // u * width, at a point-sampled texel centre
        int expectedX;  // -1: border colour
    };
    const Case cases[] = {
        {"clamp left", AddressMode::Clamp, -2.5f, 0},
        {"clamp right", AddressMode::Clamp, 9.5f, 3},
        {"wrap left", AddressMode::Wrap, -0.5f, 3},
        {"wrap right", AddressMode::Wrap, 5.5f, 1},
        {"mirror left", AddressMode::Mirror, -0.5f, 0},
        {"mirror right", AddressMode::Mirror, 5.5f, 2},
        {"mirror second period", AddressMode::Mirror, 9.5f, 1},
        {"mirror once left", AddressMode::MirrorOnce, -2.5f, 2},
        {"mirror once far right", AddressMode::MirrorOnce, 20.5f, 3},
        {"border left", AddressMode::Border, -0.5f, -1},
        {"border right", AddressMode::Border, 4.5f, -1},
        {"border inside", AddressMode::Border, 3.5f, 3},
    };
    for (const Case& c : cases) {
        const SamplerDesc s = Sampler(Filter::MinMagMipPoint, c.mode);
        const Float4 got = SampleTexture(t, s, c.texelX / 4, 0.25f);
        if (c.expectedX < 0) {
            EXPECT_EQ(got[0], 0.25f) << c.name;
            EXPECT_EQ(got[2], 0.75f) << c.name;
        } else {
            EXPECT_EQ(got[0], Red(static_cast<uint32_t>(c.expectedX), 0)) << c.name;
        }
    }
    // Linear filtering across the border mixes in the border colour.
    const Float4 edge = SampleTexture(t, Sampler(Filter::MinMagMipLinear, AddressMode::Border), 0.0f, 0.25f);
    EXPECT_FLOAT_EQ(edge[0], 0.5f * 0.25f + 0.5f * Red(0, 0));
}

TEST(Sampling, MinificationAndMagnificationFiltersAreChosenSeparately) {
    const Image image = MakeTexture();
    const TextureView t = image.AsTexture();
    const SamplerDesc minLinear = Sampler(Filter::MinLinearMagMipPoint, AddressMode::Clamp);
    const float u = 1.75f / 4;
    EXPECT_EQ(SampleTexture(t, minLinear, u, 0.25f, false)[0], Red(1, 0));
    EXPECT_FLOAT_EQ(SampleTexture(t, minLinear, u, 0.25f, true)[0], 0.75f * Red(1, 0) + 0.25f * Red(2, 0));
}

TEST(Sampling, ChannelOrderFollowsTheLayoutAndEmptyViewsAreZero) {
    const uint8_t rgba[4] = {10, 20, 30, 40};
    const TextureView view{rgba, 4, 1, 1, PixelLayout::R8G8B8A8};
    const Float4 s = SampleTexture(view, SamplerDesc{}, 0.5f, 0.5f);
    EXPECT_EQ(s[0], 10.0f / 255.0f);
    EXPECT_EQ(s[2], 30.0f / 255.0f);
    const Float4 none = SampleTexture(TextureView{}, SamplerDesc{}, 0.5f, 0.5f);
    for (uint32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(none[c], 0.0f);
    }
}

TEST(Sampling, SlotSamplerUsesBoundSlotsAndDefaults) {
    const Image image = MakeTexture();
    SlotTextureSampler slots;
    slots.BindTexture(3, image.AsTexture());
    slots.BindSampler(2, Sampler(Filter::MinMagMipPoint, AddressMode::Wrap));
    // Wrap and point from slot 2.
    EXPECT_EQ(slots.Sample(3, 2, 5.5f / 4, 0.25f)[0], Red(1, 0));
    // Slot 0 was never bound: the default sampler is linear and clamped.
    EXPECT_EQ(slots.Sample(3, 0, 5.5f / 4, 0.25f)[0], Red(3, 0));
    EXPECT_FLOAT_EQ(slots.Sample(3, 0, 1.0f / 4, 0.25f)[0], 0.5f * Red(0, 0) + 0.5f * Red(1, 0));
    // Unbound texture slots and out-of-range slots sample zero.
    EXPECT_EQ(slots.Sample(4, 2, 0.5f, 0.5f)[0], 0.0f);
    EXPECT_EQ(slots.Sample(SlotTextureSampler::kTextureSlots, 0, 0.5f, 0.5f)[3], 0.0f);
    slots.BindTexture(SlotTextureSampler::kTextureSlots, image.AsTexture());  // ignored, no crash
    slots.Clear();
    EXPECT_EQ(slots.Sample(3, 2, 0.5f, 0.5f)[0], 0.0f);
}

}  // namespace
}  // namespace raster_test
