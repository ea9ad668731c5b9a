// Compiled programs, the two embedded ones and variations of them, run
// through the interpreter; and bytecode outside what it runs is refused.
#include <gtest/gtest.h>

#include <cstring>

#include "DxbcWriter.h"
#include "PixelShader.h"
#include "ShaderTestSupport.h"
#include "vertexShader.h"

namespace {

using namespace shadertest;
namespace dxbc = platform::shader::dxbc;

std::vector<uint8_t> VertexBytes() { return {VertexShaderCode, VertexShaderCode + VertexShaderCodeLength}; }
std::vector<uint8_t> PixelBytes() { return {PixelShaderCode, PixelShaderCode + PixelShaderCodeLength}; }

constexpr float kUnwritten = -99.0f;

// Runs `program` with `inputs` by register; returns every output register.
std::vector<Float4> RunOnce(const ShaderProgram& program, std::vector<Float4> inputs, EchoSampler& sampler) {
    inputs.resize(std::max<size_t>(inputs.size(), program.InputRegisterCount()));
    std::vector<Float4> outputs(program.OutputRegisterCount(), Float4{kUnwritten, kUnwritten, kUnwritten, kUnwritten});
    EXPECT_TRUE(program.Execute(inputs.data(), uint32_t(inputs.size()), outputs.data(), uint32_t(outputs.size()),
                                &sampler));
    return outputs;
}

TEST(EmbeddedPrograms, VertexStagePassesEveryVertexThrough) {
    const auto program = LoadOk(VertexBytes());
    ASSERT_TRUE(program);
    EchoSampler sampler;
    // The corners of the full-viewport quad, w completed to 1 by the input assembler.
    const Float4 corners[][2] = {{{-1, 1, 0, 1}, {0, 0, 0, 1}},
                                 {{1, 1, 0, 1}, {1, 0, 0, 1}},
                                 {{-1, -1, 0, 1}, {0, 1, 0, 1}},
                                 {{1, -1, 0, 1}, {1, 1, 0, 1}}};
    for (const auto& corner : corners) {
        const auto outputs = RunOnce(*program, {corner[0], corner[1]}, sampler);
        EXPECT_EQ(outputs[0], corner[0]);
        EXPECT_EQ(outputs[1][0], corner[1][0]);
        EXPECT_EQ(outputs[1][1], corner[1][1]);
    }
}

TEST(EmbeddedPrograms, PixelStageIsOneSampleAtTheTextureCoordinate) {
    const auto program = LoadOk(PixelBytes());
    ASSERT_TRUE(program);
    EchoSampler sampler;
    const auto outputs = RunOnce(*program, {{640.5f, 360.5f, 0, 1}, {0.25f, 0.75f, 0, 0}}, sampler);
    EXPECT_EQ(outputs[0], (Float4{0.25f, 0.75f, 0, 0}));  // t0 with s0 at (u, v)
    EXPECT_EQ(sampler.calls, 1);
}

TEST(EmbeddedPrograms, ExecuteRefusesArraysThatDoNotFit) {
    const auto pixel = LoadOk(PixelBytes());
    ASSERT_TRUE(pixel);
    EchoSampler sampler;
    Float4 inputs[2]{}, outputs[1]{};
    EXPECT_FALSE(pixel->Execute(inputs, 1, outputs, 1, &sampler));
    EXPECT_FALSE(pixel->Execute(inputs, 2, outputs, 0, &sampler));
    EXPECT_FALSE(pixel->Execute(nullptr, 2, outputs, 1, &sampler));
    EXPECT_FALSE(pixel->Execute(inputs, 2, outputs, 1, nullptr));
    EXPECT_EQ(sampler.calls, 0);
    EXPECT_TRUE(pixel->Execute(inputs, 2, outputs, 1, &sampler));
}

// ---- variations of the sources -----------------------------------------

struct RunCase {
    const char* name;
    const char* profile;
    std::string source;
    std::vector<Float4> inputs;    // by input register
    std::vector<Float4> expected;  // by output register; lanes outside the signature ignored
};

const char* const kVertexStructs = R"(
struct VIn { float4 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct VOut { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD0; };
)";

TEST(Variations, CompileAndRunCorrectly) {
    const std::string vs = kVertexStructs;
    const RunCase cases[] = {
        {"fields in another order, other names", "vs_4_0_level_9_1",
         "struct A { float2 uv : TEXCOORD; float4 p : POSITION; };\n"
         "struct B { float2 uv : TEXCOORD; float4 p : SV_POSITION; };\n"
         "B Main(A a) { return a; }\n",
         {{0.25f, 0.75f, 0, 0}, {1, 2, 3, 1}},
         {{0.25f, 0.75f, 0, 0}, {1, 2, 3, 1}}},
        {"output built field by field with arithmetic", "vs_4_0_level_9_1",
         vs + "VOut Main(VIn input) {\n"
              "    VOut output;\n"
              "    output.Pos = input.Pos * 2.0 + float4(1, 0, 0, 0);\n"
              "    output.Tex = input.Tex.yx - 0.5;\n"
              "    return output;\n"
              "}\n",
         {{1, 2, 3, 1}, {0.25f, 0.75f, 0, 0}},
         {{3, 4, 6, 2}, {0.25f, -0.25f, 0, 0}}},
        {"constructors, negation, division and compound assignment", "vs_4_0",
         vs + "VOut Main(VIn input) {\n"
              "    VOut o = (VOut)0;\n"
              "    o.Pos = float4(input.Pos.xy, 0, 1);\n"
              "    o.Pos.xy /= 2;\n"
              "    o.Tex = -input.Tex * float2(2, 4);\n"
              "    o.Tex += 1;\n"
              "    return o;\n"
              "}\n",
         {{1, 2, 3, 5}, {0.25f, 0.5f, 0, 0}},
         {{0.5f, 1, 0, 1}, {0.5f, -1, 0, 0}}},
        {"intrinsics", "vs_4_0_level_9_1",
         vs + "VOut Main(VIn input) {\n"
              "    VOut o;\n"
              "    o.Pos = float4(saturate(input.Pos.xyz), dot(input.Pos, input.Pos));\n"
              "    o.Tex = max(min(input.Tex, 0.5), -0.5);\n"
              "    return o;\n"
              "}\n",
         {{-1, 0.5f, 2, 1}, {0.75f, -0.75f, 0, 0}},
         {{0, 0.5f, 1, 6.25f}, {0.5f, -0.5f, 0, 0}}},
        {"plain parameters in their own order", "vs_4_0_level_9_1",
         "struct VOut { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD; };\n"
         "VOut Main(float2 tex : TEXCOORD, float4 pos : POSITION) { VOut o; o.Pos = pos; o.Tex = tex; return o; }\n",
         {{0.5f, 0.25f, 0, 0}, {-1, 1, 0, 1}},
         {{-1, 1, 0, 1}, {0.5f, 0.25f, 0, 0}}},
        {"other registers and another swizzle", "ps_4_0_level_9_1",
         "Texture2D picture : register(t3);\n"
         "SamplerState pointSampler : register(s2);\n"
         "struct PIn { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD; };\n"
         "float4 Main(PIn input) : SV_Target { return picture.Sample(pointSampler, input.Tex.yx); }\n",
         {{0, 0, 0, 1}, {0.25f, 0.75f, 0, 0}},
         {{0.75f, 0.25f, 3, 2}}},
        {"arithmetic around the sample", "ps_4_0_level_9_1",
         "Texture2D tx;\nSamplerState s;\n"
         "float4 Main(float4 pos : SV_POSITION, float2 uv : TEXCOORD) : SV_Target {\n"
         "    float4 texel = tx.Sample(s, uv * 0.5);\n"
         "    return texel * float4(1, 1, 1, 0.5) + float4(0, 0, 0.25, 0);\n"
         "}\n",
         {{0, 0, 0, 1}, {0.5f, 1, 0, 0}},
         {{0.25f, 0.5f, 0.25f, 0}}},
        {"values reused across instructions", "ps_4_0",
         "Texture2D tx;\nSamplerState s;\n"
         "float4 Main(float4 pos : SV_POSITION, float2 uv : TEXCOORD) : SV_Target {\n"
         "    float4 texel = tx.Sample(s, uv * 0.5);\n"
         "    float4 a = texel * float4(1, 1, 1, 0.5) + float4(0, 0, 0.25, 0);\n"
         "    float4 b = float4(pos.xy, uv);\n"
         "    return a * b + dot(a, b) * float4(uv, uv.yx);\n"
         "}\n",
         {{2, 4, 0, 1}, {0.5f, 1, 0, 0}},
         {{1.8125f, 4.625f, 2.75f, 1.3125f}}},
        {"reads SV_POSITION", "ps_4_0",
         "float4 Main(float4 pos : SV_POSITION) : SV_Target { return pos * 0.5; }\n",
         {{2, 4, 0, 1}},
         {{1, 2, 0, 0.5f}}},
        {"two textures", "ps_4_0",
         "Texture2D a : register(t0);\nTexture2D b : register(t1);\nSamplerState s : register(s0);\n"
         "float4 Main(float2 uv : TEXCOORD) : SV_Target { return a.Sample(s, uv) + b.Sample(s, uv.yx); }\n",
         {{0.25f, 0.5f, 0, 0}},
         {{0.75f, 0.75f, 1, 0}}},
        {"swizzled texel and two targets", "ps_4_0",
         "Texture2D tx : register(t1);\nSamplerState s : register(s0);\n"
         "struct POut { float4 First : SV_Target0; float4 Second : SV_Target1; };\n"
         "POut Main(float2 uv : TEXCOORD) {\n"
         "    POut o;\n"
         "    o.First = tx.Sample(s, uv).bgra;\n"
         "    o.Second = float4(uv, 1, 1);\n"
         "    return o;\n"
         "}\n",
         {{0.25f, 0.5f, 0, 0}},
         {{1, 0.5f, 0.25f, 0}, {0.25f, 0.5f, 1, 1}}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto program = LoadOk(CompileOk(c.source, c.profile, "Main"));
        ASSERT_TRUE(program);
        EchoSampler sampler;
        const auto outputs = RunOnce(*program, c.inputs, sampler);
        for (const auto& element : program->OutputSignature()) {
            ASSERT_LT(element.registerIndex, c.expected.size());
            for (int lane = 0; lane < 4; ++lane) {
                if (!(element.mask >> lane & 1)) continue;
                EXPECT_FLOAT_EQ(outputs[element.registerIndex][lane], c.expected[element.registerIndex][lane])
                    << element.semanticName << " lane " << lane;
            }
        }
    }
}

// ---- bytecode the interpreter does not run -----------------------------

std::vector<uint32_t> TokensOf(const std::vector<uint8_t>& container) {
    platform::shader::Container parsed;
    EXPECT_EQ(platform::shader::ParseContainer(container.data(), container.size(), parsed), LoadStatus::Ok);
    const auto* code = parsed.Find(dxbc::kChunkShdr);
    std::vector<uint32_t> tokens(code->size / 4);
    std::memcpy(tokens.data(), code->data, tokens.size() * 4);
    return tokens;
}

std::vector<uint8_t> WithCode(const std::vector<uint8_t>& container, std::vector<uint32_t> tokens) {
    tokens[1] = uint32_t(tokens.size());
    const std::vector<uint8_t> bytes = Tokens(tokens);
    return ReplaceChunk(container, dxbc::kChunkShdr, &bytes);
}

// Inserts `extra` before the final ret, or right after the version and
// length tokens for declarations.
std::vector<uint32_t> Inserted(std::vector<uint32_t> tokens, std::vector<uint32_t> extra, bool declaration) {
    tokens.insert(declaration ? tokens.begin() + 2 : tokens.end() - 1, extra.begin(), extra.end());
    return tokens;
}

uint32_t Op(dxbc::Opcode opcode, uint32_t length, uint32_t controls = 0) {
    return dxbc::MakeOpcodeToken(opcode, length, controls);
}

TEST(UnsupportedBytecode, IsRefusedAtLoad) {
    using namespace dxbc;
    const std::vector<uint8_t> vertex = VertexBytes();
    const std::vector<uint8_t> pixel = PixelBytes();
    const std::vector<uint32_t> vs = TokensOf(vertex);
    const std::vector<uint32_t> ps = TokensOf(pixel);
    const uint32_t o0 = MakeOperandToken(kOperandOutput, kComponents4, kSelectMask, 0xF, 1);
    const uint32_t v0 = MakeOperandToken(kOperandInput, kComponents4, kSelectSwizzle, kIdentitySwizzle, 1);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"discard", WithCode(vertex, Inserted(vs, {Op(Opcode(13), 1)}, false))},
        {"if", WithCode(vertex, Inserted(vs, {Op(Opcode(31), 3), v0, 0}, false))},
        {"integer add", WithCode(vertex, Inserted(vs, {Op(Opcode(30), 7), o0, 0, v0, 0, v0, 0}, false))},
        {"constant buffer declaration",
         WithCode(vertex, Inserted(vs, {Op(kOpDclConstantBuffer, 4), MakeOperandToken(OperandType(8), kComponents4, kSelectSwizzle, kIdentitySwizzle, 2), 0, 1}, true))},
        {"vertex id input", WithCode(vertex, Inserted(vs, {Op(kOpDclInputSgv, 4), MakeOperandToken(kOperandInput, kComponents4, kSelectMask, 1, 1), 2, 6}, true))},
        {"relatively addressed input",
         WithCode(vertex, Inserted(vs, {Op(kOpMov, 6), o0, 0, v0 | 2u << 22, MakeOperandToken(kOperandTemp, kComponents4, kSelectOne, 0, 1), 0}, false))},
        {"too many temporaries", WithCode(vertex, Inserted(vs, {Op(kOpDclTemps, 2), 65}, true))},
        {"code after ret", WithCode(vertex, Inserted(vs, {Op(kOpRet, 1)}, false))},
        {"sample in a vertex shader", WithCode(vertex, Inserted(vs, {Op(kOpSample, 1)}, false))},
        {"geometry stage", WithCode(vertex, [&] { auto t = vs; t[0] = 0x00020040; return t; }())},
        {"shader model 5", WithCode(vertex, [&] { auto t = vs; t[0] = MakeVersionToken(kProgramVertex, 5, 0); return t; }())},
        {"three-dimensional texture", WithCode(pixel, [&] { auto t = ps; t[5] = Op(kOpDclResource, 4, 5); return t; }())},
        {"comparison sampler", WithCode(pixel, [&] { auto t = ps; t[2] = Op(kOpDclSampler, 3, 1); return t; }())},
        {"sample with offsets", WithCode(pixel, [&] {
             auto t = ps;
             t[15] = Op(kOpSample, 10) | kOpcodeExtended;
             t.insert(t.begin() + 16, 1u | 1u << 9);
             return t;
         }())},
    };

    const std::vector<uint8_t> code = Tokens(vs);
    {
        // The same program in a shader-model-5 chunk.
        auto bytes = ReplaceChunk(vertex, kChunkShdr, nullptr);
        cases.push_back({"SHEX chunk", ReplaceChunk(bytes, kChunkShex, &code)});
    }
    {
        platform::shader::Container parsed;
        platform::shader::ParseContainer(pixel.data(), pixel.size(), parsed);
        const auto* rdef = parsed.Find(kChunkRdef);
        std::vector<uint8_t> reflection(rdef->data, rdef->data + rdef->size);
        WriteWord(reflection, 0, 1);
        cases.push_back({"constant buffer in the reflection", ReplaceChunk(pixel, kChunkRdef, &reflection)});
        const auto* isgn = parsed.Find(kChunkIsgn);
        std::vector<uint8_t> signature(isgn->data, isgn->data + isgn->size);
        WriteWord(signature, 8 + 24 + 12, 1);  // TEXCOORD as unsigned integers
        cases.push_back({"integer signature element", ReplaceChunk(pixel, kChunkIsgn, &signature)});
    }

    for (const Case& c : cases) EXPECT_EQ(LoadStatusOf(c.bytes), LoadStatus::Unsupported) << c.name;
}

// The encoder and decoder agree on every instruction the compiler emits.
TEST(UnsupportedBytecode, EncodedProgramsDecodeToThemselves) {
    for (const auto& bytes : {VertexBytes(), PixelBytes()}) {
        const auto program = LoadOk(bytes);
        ASSERT_TRUE(program);
        EXPECT_EQ(shaderc::EncodeProgram(program->Decoded()), TokensOf(bytes));
    }
}

}  // namespace
