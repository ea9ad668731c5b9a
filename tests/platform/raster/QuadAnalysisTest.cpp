// Which quads the analysis hands to which fast path, and which it must leave
// to the reference path.
#include <gtest/gtest.h>

#include "RasterFixture.h"
#include "raster/QuadAnalysis.h"

namespace raster_test {
namespace {

const char* KindName(QuadKind kind) {
    switch (kind) {
    case QuadKind::General: return "General";
    case QuadKind::CoversNothing: return "CoversNothing";
    case QuadKind::TexelRows: return "TexelRows";
    case QuadKind::TexelColumns: return "TexelColumns";
    case QuadKind::ScaledBilinear: return "ScaledBilinear";
    }
    return "?";
}

struct QuadCase {
    const char* name;
    uint32_t textureW, textureH, targetW, targetH;
    float left, top, right, bottom;  // normalised device coordinates
    float tex[4][2];                 // texture points of V0, V1, V2, V5
    float w;                         // the same w at every vertex
    QuadKind expected;
};

constexpr float kFull[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};

TEST(QuadAnalysis, KindsOfTheEngineQuadsAndTheirNearMisses) {
    const QuadCase cases[] = {
        {"identity copy", 8, 8, 8, 8, -1, 1, 1, -1, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, 1, QuadKind::TexelRows},
        {"identity copy at w = 2", 8, 8, 8, 8, -1, 1, 1, -1, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, 2, QuadKind::TexelRows},
        {"rotated 180", 8, 8, 8, 8, -1, 1, 1, -1, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}, 1, QuadKind::TexelRows},
        {"rotated 90", 8, 8, 8, 8, -1, 1, 1, -1, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}, 1, QuadKind::TexelColumns},
        {"rotated 270", 8, 8, 8, 8, -1, 1, 1, -1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 1, QuadKind::TexelColumns},
        {"sub-rectangle copy", 16, 16, 16, 16, -0.5f, 0.5f, 0.25f, -0.25f,
         {{0.25f, 0.625f}, {0.25f, 0.25f}, {0.625f, 0.625f}, {0.625f, 0.25f}}, 1, QuadKind::TexelRows},
        {"half-texel shift is filtered", 8, 8, 8, 8, -1, 1, 1, -1,
         {{0.0625f, 1}, {0.0625f, 0}, {1.0625f, 1}, {1.0625f, 0}}, 1, QuadKind::ScaledBilinear},
        {"copy reading past the texture", 8, 8, 8, 8, -1, 1, 1, -1,
         {{0.125f, 1}, {0.125f, 0}, {1.125f, 1}, {1.125f, 0}}, 1, QuadKind::ScaledBilinear},
        {"stretch 2:1", 16, 8, 8, 8, -1, 1, 1, -1, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, 1, QuadKind::ScaledBilinear},
        {"mirrored stretch", 16, 8, 8, 8, -1, 1, 1, -1, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}, 1, QuadKind::General},
        {"rotated stretch", 16, 8, 8, 8, -1, 1, 1, -1, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}, 1, QuadKind::General},
        {"not affine", 8, 8, 8, 8, -1, 1, 1, -1, {{0, 1}, {0, 0}, {1, 1}, {0.5f, 0}}, 1, QuadKind::General},
        {"off screen", 8, 8, 8, 8, 1.5f, 1, 3, -1, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, 1, QuadKind::CoversNothing},
        {"behind the eye", 8, 8, 8, 8, -1, 1, 1, -1, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, -1, QuadKind::General},
        {"one-texel-wide texture stretched", 1, 8, 8, 8, -1, 1, 1, -1, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, 1,
         QuadKind::General},
        {"absurd texture coordinates", 8, 8, 8, 8, -1, 1, 1, -1, {{1e30f, 1}, {1e30f, 0}, {1e30f, 1}, {1e30f, 0}}, 1,
         QuadKind::General},
        {"absurd texture scale", 8, 8, 8, 8, -1, 1, 1, -1, {{0, 1e30f}, {0, 0}, {1e30f, 1e30f}, {1e30f, 0}}, 1,
         QuadKind::ScaledBilinear},
    };
    for (const QuadCase& c : cases) {
        Image texture(c.textureW, c.textureH);
        Image target(c.targetW, c.targetH);
        Mesh mesh;
        mesh.AddQuad(c.left, c.top, c.right, c.bottom, c.tex);
        for (uint32_t v = 0; v < mesh.Count(); ++v) {
            for (uint32_t i = 0; i < 4; ++i) {
                mesh.registers[2 * v][i] *= c.w;  // same projection, other w
            }
        }
        SingleSampleStage stage;
        stage.texture = texture.AsTexture();
        DrawCall call;
        call.vertices = mesh.Stream();
        call.viewport = FullViewport(c.targetW, c.targetH);
        call.target = target.AsTarget();
        call.pixel.singleSample = &stage;
        OutputMode mode = OutputMode::Replace;
        ASSERT_TRUE(AnalyseDrawState(call, mode)) << c.name;
        const QuadPlan plan = AnalyseQuad(call, 0, mode);
        EXPECT_EQ(plan.kind, c.expected) << c.name << ": got " << KindName(plan.kind);
        // Whatever the kind, drawing it stays inside the buffers.
        Rasterizer rasterizer;
        EXPECT_EQ(rasterizer.Draw(call).status, DrawStatus::Drawn) << c.name;
    }
}

TEST(QuadAnalysis, VaryingWAcrossTheQuadIsLeftToTheReferencePath) {
    Image texture(8, 8);
    Image target(8, 8);
    Mesh mesh;
    mesh.AddQuad(-1, 1, 1, -1, kFull);
    for (uint32_t i = 0; i < 4; ++i) {
        mesh.registers[2 * 5][i] *= 2.0f;  // only V5, the top-right corner
    }
    SingleSampleStage stage;
    stage.texture = texture.AsTexture();
    DrawCall call;
    call.vertices = mesh.Stream();
    call.viewport = FullViewport(8, 8);
    call.target = target.AsTarget();
    call.pixel.singleSample = &stage;
    EXPECT_EQ(AnalyseQuad(call, 0, OutputMode::Replace).kind, QuadKind::General);
}

TEST(QuadAnalysis, SamplerLimitsTheScaledPathButNotTheCopies) {
    struct Case {
        const char* name;
        Filter filter;
        AddressMode address;
        bool stretch;
        QuadKind expected;
    };
    const Case cases[] = {
        {"point copy", Filter::MinMagMipPoint, AddressMode::Clamp, false, QuadKind::TexelRows},
        {"wrapped copy", Filter::MinMagMipLinear, AddressMode::Wrap, false, QuadKind::TexelRows},
        {"point stretch", Filter::MinMagMipPoint, AddressMode::Clamp, true, QuadKind::General},
        {"linear magnification only", Filter::MinPointMagLinearMipPoint, AddressMode::Clamp, true, QuadKind::General},
        {"wrapped stretch", Filter::MinMagMipLinear, AddressMode::Wrap, true, QuadKind::General},
        {"bordered stretch", Filter::MinMagMipLinear, AddressMode::Border, true, QuadKind::General},
        {"linear without mips", Filter::MinMagLinearMipPoint, AddressMode::Clamp, true, QuadKind::ScaledBilinear},
    };
    for (const Case& c : cases) {
        Image texture(c.stretch ? 13 : 8, 8);
        Image target(8, 8);
        Mesh mesh;
        mesh.AddFullQuad();
        SingleSampleStage stage;
        stage.texture = texture.AsTexture();
        stage.sampler.filter = c.filter;
        stage.sampler.addressU = c.address;
        stage.sampler.addressV = c.address;
        DrawCall call;
        call.vertices = mesh.Stream();
        call.viewport = FullViewport(8, 8);
        call.target = target.AsTarget();
        call.pixel.singleSample = &stage;
        EXPECT_EQ(AnalyseQuad(call, 0, OutputMode::Replace).kind, c.expected) << c.name;
    }
}

TEST(QuadAnalysis, DrawStateDecidesWhetherAnyFastPathApplies) {
    Image texture(8, 8);
    Image target(8, 8);
    Mesh mesh;
    mesh.AddFullQuad();
    ConstantShader shader(Float4{});
    struct Case {
        const char* name;
        void (*change)(DrawCall&, SingleSampleStage&, IPixelShaderStage*);
        bool fast;
        OutputMode mode;
    };
    const Case cases[] = {
        {"default state", [](DrawCall&, SingleSampleStage&, IPixelShaderStage*) {}, true, OutputMode::Replace},
        {"pointer blending", [](DrawCall& c, SingleSampleStage&, IPixelShaderStage*) { c.outputMerger = SourceOverBlend(); },
         true, OutputMode::SourceOver},
        {"additive blending", [](DrawCall& c, SingleSampleStage&, IPixelShaderStage*) { c.outputMerger = AdditiveBlend(); },
         false, OutputMode::Replace},
        {"partial write mask", [](DrawCall& c, SingleSampleStage&, IPixelShaderStage*) { c.outputMerger.writeMask = kWriteRed; },
         false, OutputMode::Replace},
        {"sample 0 masked", [](DrawCall& c, SingleSampleStage&, IPixelShaderStage*) { c.outputMerger.sampleMask = 2; },
         false, OutputMode::Replace},
        {"swizzled result", [](DrawCall&, SingleSampleStage& s, IPixelShaderStage*) { s.resultSwizzle[0] = 2; },
         false, OutputMode::Replace},
        {"other channel order", [](DrawCall&, SingleSampleStage& s, IPixelShaderStage*) { s.texture.layout = PixelLayout::R8G8B8A8; },
         false, OutputMode::Replace},
        {"unbound texture", [](DrawCall&, SingleSampleStage& s, IPixelShaderStage*) { s.texture = TextureView{}; },
         false, OutputMode::Replace},
        {"general shader", [](DrawCall& c, SingleSampleStage&, IPixelShaderStage* p) {
             c.pixel.singleSample = nullptr;
             c.pixel.shader = p;
         }, false, OutputMode::Replace},
    };
    for (const Case& c : cases) {
        SingleSampleStage stage;
        stage.texture = texture.AsTexture();
        DrawCall call;
        call.vertices = mesh.Stream();
        call.viewport = FullViewport(8, 8);
        call.target = target.AsTarget();
        call.pixel.singleSample = &stage;
        c.change(call, stage, &shader);
        OutputMode mode = OutputMode::Replace;
        EXPECT_EQ(AnalyseDrawState(call, mode), c.fast) << c.name;
        if (c.fast) {
            EXPECT_EQ(mode, c.mode) << c.name;
        }
        // The draw itself agrees: fast quads only where the state allows.
        Rasterizer rasterizer;
        EXPECT_EQ(rasterizer.Draw(call).fastQuads, c.fast ? 1u : 0u) << c.name;
    }
}

}  // namespace
}  // namespace raster_test
