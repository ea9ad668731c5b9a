// The fast-path analysis: it recognises the embedded programs and their
// harmless variations, and calls everything else General.
#include <gtest/gtest.h>

#include "PixelShader.h"
#include "ShaderTestSupport.h"
#include "shader/ProgramAnalysis.h"
#include "vertexShader.h"

namespace {

using namespace shadertest;
using platform::shader::AnalyzePixelProgram;
using platform::shader::AnalyzeVertexProgram;
using platform::shader::PixelProgramKind;
using platform::shader::VertexProgramKind;

TEST(Analysis, EmbeddedVertexProgramIsPassThrough) {
    const auto program = LoadOk({VertexShaderCode, VertexShaderCode + VertexShaderCodeLength});
    ASSERT_TRUE(program);
    const auto shape = AnalyzeVertexProgram(program->Decoded());
    EXPECT_EQ(shape.kind, VertexProgramKind::PassThrough);
    EXPECT_EQ(shape.inputOfOutput[0], 0);
    EXPECT_EQ(shape.inputOfOutput[1], 1);
    EXPECT_EQ(shape.inputOfOutput[2], -1);
    EXPECT_EQ(shape.positionOutput, 0);
    EXPECT_EQ(AnalyzePixelProgram(program->Decoded()).kind, PixelProgramKind::General);
}

TEST(Analysis, EmbeddedPixelProgramIsOneSample) {
    const auto program = LoadOk({PixelShaderCode, PixelShaderCode + PixelShaderCodeLength});
    ASSERT_TRUE(program);
    const auto shape = AnalyzePixelProgram(program->Decoded());
    EXPECT_EQ(shape.kind, PixelProgramKind::SingleSample);
    EXPECT_EQ(shape.textureSlot, 0u);
    EXPECT_EQ(shape.samplerSlot, 0u);
    EXPECT_EQ(shape.inputRegister, 1u);
    EXPECT_EQ(shape.uComponent, 0);
    EXPECT_EQ(shape.vComponent, 1);
    EXPECT_EQ(shape.interpolation, platform::shader::dxbc::kInterpolationLinear);
    EXPECT_EQ(AnalyzeVertexProgram(program->Decoded()).kind, VertexProgramKind::General);
}

TEST(Analysis, VertexVariations) {
    const std::string structs =
        "struct VIn { float4 Pos : POSITION; float2 Tex : TEXCOORD; };\n"
        "struct VOut { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD; };\n";
    const struct {
        const char* name;
        std::string source;
        VertexProgramKind kind;
        int inputOfOutput0;
        int inputOfOutput1;
        int positionOutput;
    } cases[] = {
        {"copied field by field", structs + "VOut Main(VIn i) { VOut o; o.Pos = i.Pos; o.Tex = i.Tex; return o; }",
         VertexProgramKind::PassThrough, 0, 1, 0},
        {"outputs in the other order",
         "struct VIn { float4 Pos : POSITION; float2 Tex : TEXCOORD; };\n"
         "struct VOut { float2 Tex : TEXCOORD; float4 Pos : SV_POSITION; };\n"
         "VOut Main(VIn i) { VOut o; o.Pos = i.Pos; o.Tex = i.Tex; return o; }",
         VertexProgramKind::PassThrough, 1, 0, 1},
        {"scaled position", structs + "VOut Main(VIn i) { VOut o; o.Pos = i.Pos * 2; o.Tex = i.Tex; return o; }",
         VertexProgramKind::General, -1, -1, -1},
        {"swapped coordinates", structs + "VOut Main(VIn i) { VOut o; o.Pos = i.Pos; o.Tex = i.Tex.yx; return o; }",
         VertexProgramKind::General, -1, -1, -1},
        {"constant lane", structs + "VOut Main(VIn i) { VOut o; o.Pos = float4(i.Pos.xyz, 1); o.Tex = i.Tex; return o; }",
         VertexProgramKind::General, -1, -1, -1},
        {"negated", structs + "VOut Main(VIn i) { VOut o; o.Pos = -i.Pos; o.Tex = i.Tex; return o; }",
         VertexProgramKind::General, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto program = LoadOk(CompileOk(c.source, "vs_4_0_level_9_1", "Main"));
        ASSERT_TRUE(program);
        const auto shape = AnalyzeVertexProgram(program->Decoded());
        EXPECT_EQ(shape.kind, c.kind);
        if (c.kind != VertexProgramKind::PassThrough) continue;
        EXPECT_EQ(shape.inputOfOutput[0], c.inputOfOutput0);
        EXPECT_EQ(shape.inputOfOutput[1], c.inputOfOutput1);
        EXPECT_EQ(shape.positionOutput, c.positionOutput);
    }
}

TEST(Analysis, PixelVariations) {
    const std::string globals = "Texture2D tx : register(t2);\nSamplerState ss : register(s1);\n";
    const struct {
        const char* name;
        std::string body;
        PixelProgramKind kind;
        int u;
        int v;
    } cases[] = {
        {"other slots", "return tx.Sample(ss, uv);", PixelProgramKind::SingleSample, 0, 1},
        {"swapped coordinates", "return tx.Sample(ss, uv.yx);", PixelProgramKind::SingleSample, 1, 0},
        {"scaled result", "return tx.Sample(ss, uv) * 0.5;", PixelProgramKind::General, 0, 0},
        {"reordered texel", "return tx.Sample(ss, uv).bgra;", PixelProgramKind::General, 0, 0},
        {"saturated", "return saturate(tx.Sample(ss, uv));", PixelProgramKind::General, 0, 0},
        {"computed coordinate", "return tx.Sample(ss, uv * 2);", PixelProgramKind::General, 0, 0},
        {"negated coordinate", "return tx.Sample(ss, -uv);", PixelProgramKind::General, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = globals + "float4 Main(float4 pos : SV_POSITION, float2 uv : TEXCOORD) : SV_Target { " +
                                   c.body + " }";
        const auto program = LoadOk(CompileOk(source, "ps_4_0_level_9_1", "Main"));
        ASSERT_TRUE(program);
        const auto shape = AnalyzePixelProgram(program->Decoded());
        EXPECT_EQ(shape.kind, c.kind);
        if (c.kind != PixelProgramKind::SingleSample) continue;
        EXPECT_EQ(shape.textureSlot, 2u);
        EXPECT_EQ(shape.samplerSlot, 1u);
        EXPECT_EQ(shape.inputRegister, 1u);
        EXPECT_EQ(shape.uComponent, c.u);
        EXPECT_EQ(shape.vComponent, c.v);
    }
}

}  // namespace
