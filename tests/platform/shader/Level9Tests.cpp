// The level-9 form (Aon9 chunk): what the compiler writes for the
// *_level_9_1 profiles, in shader model 2 tokens, and what the loader refuses.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "PixelShader.h"
#include "ShaderTestSupport.h"
#include "shader/Level9Format.h"
#include "vertexShader.h"

namespace {

using namespace shadertest;
using platform::shader::Container;
using platform::shader::ParseContainer;
namespace level9 = platform::shader::level9;

std::vector<uint32_t> Words(const uint8_t* data, size_t size) {
    std::vector<uint32_t> words(size / 4);
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = uint32_t(data[4 * i]) | uint32_t(data[4 * i + 1]) << 8 | uint32_t(data[4 * i + 2]) << 16 |
                   uint32_t(data[4 * i + 3]) << 24;
    }
    return words;
}

// The Aon9 chunk's words; empty when there is none.
std::vector<uint32_t> Level9Words(const std::vector<uint8_t>& container) {
    Container parsed;
    EXPECT_EQ(ParseContainer(container.data(), container.size(), parsed), LoadStatus::Ok);
    const auto* chunk = parsed.Find(level9::kChunkAon9);
    return chunk ? Words(chunk->data, chunk->size) : std::vector<uint32_t>{};
}

std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) WriteWord(bytes, 4 * i, words[i]);
    return bytes;
}

// A readable listing of a shader model 2 program, written from the
// instruction set's documented encoding (independently of the compiler's
// own helpers), so that tests can state programs as text.
std::string Listing(const std::vector<uint32_t>& chunk) {
    const uint32_t size = chunk[2] / 4, at = chunk[3] / 4;
    const std::vector<uint32_t> tokens(chunk.begin() + at, chunk.begin() + at + size);
    static const char* const kLanes = "xyzw";
    const auto name = [](uint32_t token) {
        const uint32_t type = (token >> 28 & 7) | (token >> 8 & 0x18), number = token & 0x7FF;
        switch (type) {
        case 0: return "r" + std::to_string(number);
        case 1: return "v" + std::to_string(number);
        case 2: return "c" + std::to_string(number);
        case 3: return "t" + std::to_string(number);
        case 4: return std::string(number == 0 ? "oPos" : "oFog");
        case 6: return "oT" + std::to_string(number);
        case 8: return "oC" + std::to_string(number);
        case 10: return "s" + std::to_string(number);
        default: return "?" + std::to_string(type) + "_" + std::to_string(number);
        }
    };
    const auto destination = [&](uint32_t token) {
        std::string text = name(token);
        const uint32_t mask = token >> 16 & 0xF;
        if (mask != 0xF) {
            text += '.';
            for (int lane = 0; lane < 4; ++lane) {
                if (mask >> lane & 1) text += kLanes[lane];
            }
        }
        return (token & (1u << 20)) ? text + "_sat" : text;
    };
    const auto source = [&](uint32_t token) {
        std::string text = (token >> 24 & 0xF) == 1 ? "-" + name(token) : name(token);
        const uint32_t swizzle = token >> 16 & 0xFF;
        if (swizzle == 0xE4) return text;
        text += '.';
        if (swizzle == (swizzle & 3) * 0x55u) return text + kLanes[swizzle & 3];
        for (int lane = 0; lane < 4; ++lane) text += kLanes[swizzle >> (2 * lane) & 3];
        return text;
    };
    std::string out = tokens[0] == 0xFFFE0200 ? "vs_2_0\n" : tokens[0] == 0xFFFF0200 ? "ps_2_0\n" : "?\n";
    for (size_t i = 1; i < tokens.size();) {
        const uint32_t token = tokens[i];
        if (token == 0x0000FFFF) break;
        const uint32_t opcode = token & 0xFFFF, length = token >> 24 & 0xF;
        const uint32_t* p = &tokens[i + 1];
        i += 1 + length;
        if (opcode == 31) {
            const uint32_t usage = p[0] & 0x1F, index = p[0] >> 16 & 0xF, kind = p[0] >> 27 & 0xF;
            const uint32_t type = (p[1] >> 28 & 7) | (p[1] >> 8 & 0x18);
            out += type == 10 ? (kind == 2 ? "dcl_2d " : "dcl_? ")
                   : type == 1 ? (usage == 5 ? "dcl_texcoord" + (index ? std::to_string(index) : "") + " "
                                             : "dcl_? ")
                               : "dcl ";
            out += destination(p[1]) + "\n";
            continue;
        }
        if (opcode == 81) {
            char values[96];
            std::snprintf(values, sizeof values, ", %g, %g, %g, %g", std::bit_cast<float>(p[1]),
                          std::bit_cast<float>(p[2]), std::bit_cast<float>(p[3]), std::bit_cast<float>(p[4]));
            out += "def " + destination(p[0]) + values + "\n";
            continue;
        }
        const char* names[100] = {};
        names[1] = "mov", names[2] = "add", names[4] = "mad", names[5] = "mul", names[6] = "rcp", names[8] = "dp3";
        names[9] = "dp4", names[10] = "min", names[11] = "max", names[66] = "texld";
        out += opcode < 100 && names[opcode] ? names[opcode] : "op" + std::to_string(opcode);
        for (uint32_t k = 0; k < length; ++k) out += (k ? ", " : " ") + (k ? source(p[k]) : destination(p[k]));
        out += "\n";
    }
    return out;
}

std::vector<uint8_t> VertexBytes() { return {VertexShaderCode, VertexShaderCode + VertexShaderCodeLength}; }
std::vector<uint8_t> PixelBytes() { return {PixelShaderCode, PixelShaderCode + PixelShaderCodeLength}; }

TEST(Level9Form, EmbeddedPrograms) {
    const std::vector<uint32_t> vertex = Level9Words(VertexBytes());
    ASSERT_EQ(vertex.size(), 35u);
    // Chunk size, the level's minimum version, program size and offset, the
    // five tables (only the runtime's position offset, in c0).
    EXPECT_EQ(std::vector<uint32_t>(vertex.begin(), vertex.begin() + 10),
              (std::vector<uint32_t>{140, 0xFFFE0200, 100, 40, 0x00240000, 0x00240000, 0x00240000, 0x00240000,
                                     0x00240001, 0x00000000}));
    EXPECT_EQ(Listing(vertex),
              "vs_2_0\n"
              "dcl_texcoord v0\n"
              "dcl_texcoord1 v1\n"
              "mov r0, v0\n"
              "mov r1.xy, v1.xyxx\n"
              "mad oPos.xy, r0.w, c0, r0\n"
              "mov oPos.zw, r0\n"
              "mov oT0.xy, r1\n");

    const std::vector<uint32_t> pixel = Level9Words(PixelBytes());
    ASSERT_EQ(pixel.size(), 25u);
    // One sampler row: s0 stands for sampler s0 with texture t0, two-dimensional.
    EXPECT_EQ(std::vector<uint32_t>(pixel.begin(), pixel.begin() + 10),
              (std::vector<uint32_t>{100, 0xFFFF0200, 60, 40, 0x00240000, 0x00240000, 0x00240000, 0x00240001,
                                     0x00280000, 0x02000000}));
    EXPECT_EQ(Listing(pixel),
              "ps_2_0\n"
              "dcl t0.xy\n"
              "dcl_2d s0\n"
              "texld r0, t0, s0\n"
              "mov oC0, r0\n");
}

TEST(Level9Form, WrittenForLevel9ProfilesOnly) {
    const std::string pixel = "Texture2D tx;\nSamplerState s;\n"
                              "float4 PS(float2 uv : TEXCOORD) : SV_Target { return tx.Sample(s, uv); }\n";
    for (const auto& [profile, level9Form] : {std::pair{"ps_4_0", false}, std::pair{"ps_4_0_level_9_1", true}}) {
        SCOPED_TRACE(profile);
        const std::vector<uint8_t> bytes = CompileOk(pixel, profile, "PS");
        EXPECT_EQ(!Level9Words(bytes).empty(), level9Form);
        const auto program = LoadOk(bytes);
        ASSERT_TRUE(program);
        EXPECT_EQ(program->HasLevel9Form(), level9Form);
    }
}

// The instructions shader model 2 lacks, or has in another form, each in the
// steps that stand in for it; a texture keeps its number as sampler register.
TEST(Level9Form, TranslatedInstructions) {
    const struct {
        const char* name;
        const char* profile;
        std::string source;
        const char* listing;
    } cases[] = {
        {"division, two-lane dot product and saturation without _sat", "vs_4_0_level_9_1",
         "struct VIn { float4 Pos : POSITION; float2 Tex : TEXCOORD; };\n"
         "struct VOut { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD; };\n"
         "VOut Main(VIn i) { VOut o; o.Pos = i.Pos / i.Pos.w; o.Tex = saturate(i.Tex * dot(i.Tex, i.Tex)); return o; }\n",
         "vs_2_0\n"
         "def c1, 0, 0, 0, 0\n"
         "def c2, 1, 1, 1, 1\n"
         "dcl_texcoord v0\n"
         "dcl_texcoord1 v1\n"
         "rcp r3.x, v0.w\n"
         "rcp r3.y, v0.w\n"
         "rcp r3.z, v0.w\n"
         "rcp r3.w, v0.w\n"
         "mul r1, v0, r3\n"
         "mul r3.xy, v1.xyxx, v1.xyxx\n"
         "add r0.x, r3.x, r3.y\n"
         "mul r0.xy, v1.xyxx, r0.x\n"
         "mov r3.xy, r0.xyxx\n"
         "max r3.xy, r3, c1\n"
         "min r2.xy, r3, c2\n"
         "mad oPos.xy, r1.w, c0, r1\n"
         "mov oPos.zw, r1\n"
         "mov oT0.xy, r2\n"},
        {"a swizzled address, a swizzled texel, constants and _sat", "ps_4_0_level_9_1",
         "Texture2D picture : register(t3);\nSamplerState pick : register(s2);\n"
         "float4 Main(float4 p : SV_POSITION, float2 uv : TEXCOORD) : SV_Target {\n"
         "    return saturate(picture.Sample(pick, uv.yx).bgra * 2 - float4(0, 0, 0, 0.5));\n}\n",
         "ps_2_0\n"
         "def c0, 2, 2, 2, 2\n"
         "def c1, -0, -0, -0, -0.5\n"
         "dcl t0.xy\n"
         "dcl_2d s3\n"
         "mov r3, t0.yxyy\n"
         "texld r0, r3, s3\n"
         "mad r0, r0.zyxw, c0, c1\n"
         "mov r1_sat, r0\n"
         "mov oC0, r1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = CompileOk(c.source, c.profile, "Main");
        const std::vector<uint32_t> words = Level9Words(bytes);
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(Listing(words), c.listing);
        EXPECT_TRUE(LoadOk(bytes));
    }
    // s3 stands for texture t3 with sampler s2, two-dimensional.
    const std::vector<uint32_t> words = Level9Words(CompileOk(cases[1].source, cases[1].profile, "Main"));
    ASSERT_EQ(words[4 + level9::kTableSamplers] & 0xFFFF, 1u);
    EXPECT_EQ(words[(words[4 + level9::kTableSamplers] >> 16) / 4], 0x02030203u);
}

TEST(Level9Form, ProgramsLevel9CannotExpressAreRefused) {
    const struct {
        const char* source;
        const char* diagnostic;
    } cases[] = {
        {"float4 PS(float4 pos : SV_POSITION) : SV_Target { return pos * 0.5; }\n",
         "test.hlsl:1:1: 'PS' cannot be expressed in ps_4_0_level_9_1: SV_POSITION is read"},
        {"Texture2D tx;\nSamplerState a;\nSamplerState b;\n"
         "float4 PS(float2 uv : TEXCOORD) : SV_Target { return tx.Sample(a, uv) + tx.Sample(b, uv); }\n",
         "test.hlsl:4:1: 'PS' cannot be expressed in ps_4_0_level_9_1: a texture sampled with two samplers"},
        {"struct POut { float4 A : SV_Target0; float4 B : SV_Target1; };\n"
         "POut PS(float2 uv : TEXCOORD) { POut o; o.A = float4(uv, 0, 1); o.B = o.A; return o; }\n",
         "test.hlsl:2:1: 'PS' cannot be expressed in ps_4_0_level_9_1: more than one render target"},
    };
    for (const auto& c : cases) {
        const auto result = shaderc::Compile(c.source, "test.hlsl", "ps_4_0_level_9_1", "PS");
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.diagnostic, c.diagnostic);
        EXPECT_TRUE(shaderc::Compile(c.source, "test.hlsl", "ps_4_0", "PS").ok) << c.source;
    }
}

TEST(Level9Form, MalformedChunksAreRefused) {
    const std::vector<uint8_t> good = PixelBytes();
    const std::vector<uint32_t> chunk = Level9Words(good);
    ASSERT_EQ(chunk.size(), 25u);
    const uint32_t program = chunk[3] / 4;  // first program word
    const uint32_t last = uint32_t(chunk.size()) - 1;
    const struct {
        const char* name;
        std::function<void(std::vector<uint32_t>&)> damage;
        LoadStatus expected;
    } cases[] = {
        {"intact", [](auto&) {}, LoadStatus::Ok},
        {"a comment inside the program",
         [&](auto& w) {
             w.insert(w.begin() + program + 1, {0x0001FFFE, 0x12345678});
             w[0] += 8;
             w[2] += 8;
         },
         LoadStatus::Ok},
        {"size word off by four", [](auto& w) { w[0] -= 4; }, LoadStatus::Malformed},
        {"vertex version word", [](auto& w) { w[1] = 0xFFFE0200; }, LoadStatus::Malformed},
        {"program past the chunk", [](auto& w) { w[3] += 8; }, LoadStatus::Malformed},
        {"program offset unaligned", [](auto& w) { w[3] += 2; }, LoadStatus::Malformed},
        {"program inside the header", [](auto& w) { w[3] = 8; }, LoadStatus::Malformed},
        {"sampler table past the chunk", [](auto& w) { w[7] = 0x00240064; }, LoadStatus::Malformed},
        {"sampler row naming an undeclared texture", [](auto& w) { w[9] = 0x02050000; }, LoadStatus::Malformed},
        {"sampler row of a cube texture", [](auto& w) { w[9] = 0x03000000; }, LoadStatus::Malformed},
        // Its one row is the sampler row, which reads as an unknown kind.
        {"unknown runtime constant", [](auto& w) { w[8] = 0x00240001; }, LoadStatus::Malformed},
        {"vertex program", [&](auto& w) { w[program] = 0xFFFE0200; }, LoadStatus::Malformed},
        {"shader model 3 program", [&](auto& w) { w[program] = 0xFFFF0300; }, LoadStatus::Malformed},
        {"no end token", [&](auto& w) { w[last] = 0; }, LoadStatus::Malformed},
        {"words after the end token",
         [&](auto& w) {
             w.push_back(0);
             w[0] += 4;
             w[2] += 4;
         },
         LoadStatus::Malformed},
        {"a parameter where an instruction belongs", [&](auto& w) { w[program + 1] = 0x80000000; },
         LoadStatus::Malformed},
        {"an unknown opcode", [&](auto& w) { w[program + 1] = 0x02000031; }, LoadStatus::Malformed},
        {"an instruction running past the program", [&](auto& w) { w[last - 3] = 0x0F000001; }, LoadStatus::Malformed},
        {"a literal where a parameter belongs", [&](auto& w) { w[last - 2] = 0x000F0800; }, LoadStatus::Malformed},
        {"padding after the program",
         [&](auto& w) {
             w.push_back(0);
             w[0] += 4;
         },
         LoadStatus::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> words = chunk;
        c.damage(words);
        std::vector<uint8_t> data = Bytes(words);
        EXPECT_EQ(LoadStatusOf(ReplaceChunk(good, level9::kChunkAon9, &data)), c.expected);
    }
    std::vector<uint8_t> ragged = Bytes(chunk);
    ragged.push_back(0);
    EXPECT_EQ(LoadStatusOf(ReplaceChunk(good, level9::kChunkAon9, &ragged)), LoadStatus::Malformed)
        << "a chunk that is not a whole number of words";
}

}  // namespace
