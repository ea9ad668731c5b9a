// The compiler's front end and output: errors carry file:line:column, the
// generated header has the agreed form, and the command line reports
// failure with exit code 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "HeaderWriter.h"
#include "ShaderTestSupport.h"

namespace {

using namespace shadertest;

const char* const kPixelSource = R"(Texture2D tx : register(t0);
SamplerState samLinear : register(s0);
struct PS_INPUT { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD; };
float4 PS(PS_INPUT input) : SV_Target { return tx.Sample(samLinear, input.Tex); }
)";

const char* const kVertexStructs = "struct VIn { float4 Pos : POSITION; float2 Tex : TEXCOORD; };\n"
                                   "struct VOut { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD; };\n";

TEST(Diagnostics, NameTheFileLineAndColumn) {
    const std::string vs = kVertexStructs;  // two lines
    const struct {
        const char* profile;
        std::string source;
        const char* expected;
    } cases[] = {
        {"ps_4_0_level_9_1", "float4 PS(float4 p : SV_POSITION) : SV_Target {\n    if (p.x) return p;\n    return p;\n}\n",
         "test.hlsl:2:5: 'if' is not supported"},
        {"ps_4_0_level_9_1", "int counter;\n", "test.hlsl:1:1: type 'int' is not supported"},
        {"ps_4_0_level_9_1", "float4x4 world;\n", "test.hlsl:1:1: type 'float4x4' is not supported"},
        {"ps_4_0_level_9_1", "float4 gain;\nfloat4 PS() : SV_Target { return gain; }\n",
         "test.hlsl:1:1: global variables other than Texture2D and SamplerState are not supported"},
        {"ps_4_0_level_9_1", "#include \"common.hlsl\"\n", "test.hlsl:1:1: preprocessor directives are not supported"},
        {"ps_4_0_level_9_1", "/* never closed\nfloat4 PS() : SV_Target { return 0; }\n",
         "test.hlsl:1:1: unterminated comment"},
        {"ps_4_0_level_9_1", "float4 PS(float2 uv : TEXCOORD) : SV_Target { return colour; }\n",
         "test.hlsl:1:54: undeclared identifier 'colour'"},
        {"ps_4_0_level_9_1", "Texture2D tx : register(s0);\n",
         "test.hlsl:1:25: register 's0' does not fit a Texture2D (expected tN)"},
        {"ps_4_0_level_9_1", "float4 PS(float2 uv : TEXCOORD) : SV_Target { return uv; }\n",
         "test.hlsl:1:54: cannot convert from 'float2' to 'float4'"},
        {"ps_4_0_level_9_1", "float4 PS(float2 uv : TEXCOORD) : SV_Target { return uv.xq; }\n",
         "test.hlsl:1:57: invalid swizzle 'xq' on 'float2'"},
        {"ps_4_0_level_9_1", "float4 PS(float2 uv : TEXCOORD) : SV_Target { return float4(uv, 1); }\n",
         "test.hlsl:1:54: float4 needs 4 components, got 3"},
        {"ps_4_0_level_9_1", "float4 PS(float2 uv : TEXCOORD) : SV_Target { float4 c = 1 return c; }\n",
         "test.hlsl:1:60: expected ';', found 'return'"},
        {"ps_4_0_level_9_1", "float4 PS(float2 uv : TEXCOORD) : SV_Target { return tx.Load(uv); }\n",
         "test.hlsl:1:57: method 'Load' is not supported"},
        {"ps_4_0_level_9_1", "float4 Twice(float4 c) { return c * 2; }\nfloat4 PS() : SV_Target { return Twice(1); }\n",
         "test.hlsl:2:34: calls to user functions are not supported"},
        {"ps_4_0_level_9_1", "float4 PS(float2 uv : TEXCOORD, float2 st : TEXCOORD0) : SV_Target { return 0; }\n",
         "test.hlsl:1:45: semantic 'TEXCOORD0' is used twice"},
        {"ps_4_0_level_9_1", "struct PIn { float4 Pos : SV_POSITION; float2 Tex; };\nfloat4 PS(PIn i) : SV_Target { return 0; }\n",
         "test.hlsl:1:40: 'PIn.Tex' has no semantic"},
        {"ps_4_0_level_9_1", "float4 PS(float2 uv : TEXCOORD) : COLOR { return 0; }\n",
         "test.hlsl:1:35: pixel shader outputs must be SV_Target"},
        {"ps_4_0_level_9_1", "float4 Main() : SV_Target { return 0; }\n", "test.hlsl:1:1: entry point 'PS' not found"},
        {"ps_5_0", kPixelSource, "test.hlsl:1:1: unsupported profile 'ps_5_0'"},
        {"vs_4_0_level_9_1", std::string(kPixelSource), "test.hlsl:1:1: entry point 'VS' not found"},
        {"vs_4_0_level_9_1",
         "Texture2D tx;\nSamplerState s;\n" + vs +
             "VOut VS(VIn i) { VOut o; o.Pos = tx.Sample(s, i.Tex); o.Tex = i.Tex; return o; }\n",
         "test.hlsl:5:37: Sample is only available in pixel shaders"},
        {"vs_4_0_level_9_1", vs + "VOut VS(VIn i) {\n    VOut o;\n    o.Pos = i.Pos;\n    return o;\n}\n",
         "test.hlsl:6:5: output 'VOut.Tex' is not completely initialized"},
        {"vs_4_0_level_9_1", vs + "VOut VS(VIn i) { float4 p; VOut o; o.Pos = p + i.Pos; o.Tex = i.Tex; return o; }\n",
         "test.hlsl:3:44: use of uninitialized variable 'p'"},
        {"vs_4_0_level_9_1", vs + "VIn VS(VIn i) { return i; }\n",
         "test.hlsl:3:1: vertex shader 'VS' must output SV_POSITION"},
        {"vs_4_0_level_9_1", vs + "VOut VS(VIn i) { i.Pos.xx = 1; return i; }\n",
         "test.hlsl:3:24: swizzle 'xx' repeats a component and cannot be assigned"},
    };
    for (const auto& c : cases) {
        const bool pixel = std::string(c.profile).rfind("ps", 0) == 0;
        const shaderc::CompileResult result = shaderc::Compile(c.source, "test.hlsl", c.profile, pixel ? "PS" : "VS");
        EXPECT_FALSE(result.ok) << c.source;
        EXPECT_EQ(result.diagnostic, c.expected) << c.source;
        EXPECT_TRUE(result.bytecode.empty());
    }
}

TEST(Diagnostics, DeepNestingIsAnErrorNotACrash) {
    for (const std::string& open : {std::string("("), std::string("-")}) {
        std::string source = "float4 PS() : SV_Target { return ";
        source += std::string(10000, open[0]) + "1";
        if (open == "(") source += std::string(10000, ')');
        source += "; }";
        const auto result = shaderc::Compile(source, "test.hlsl", "ps_4_0", "PS");
        EXPECT_NE(result.diagnostic.find("expression nested too deeply"), std::string::npos) << open;
    }
}

// Thirteen samples alive at once need more temporaries than shader model 2.0
// has; the same program is fine for feature level 10 and up.
TEST(Diagnostics, Level9LimitsAreEnforced) {
    std::string source = "Texture2D tx;\nSamplerState s;\nfloat4 PS(float2 uv : TEXCOORD) : SV_Target {\n";
    std::string sum = "    return t0";
    for (int i = 0; i < 13; ++i) {
        source += "    float4 t" + std::to_string(i) + " = tx.Sample(s, uv * " + std::to_string(i + 1) + ");\n";
        if (i) sum += " + t" + std::to_string(i);
    }
    source += sum + ";\n}\n";
    const auto limited = shaderc::Compile(source, "test.hlsl", "ps_4_0_level_9_1", "PS");
    EXPECT_FALSE(limited.ok);
    EXPECT_EQ(limited.diagnostic.rfind("test.hlsl:3:1: 'PS' exceeds the limits of ps_4_0_level_9_1 (", 0), 0u)
        << limited.diagnostic;
    EXPECT_TRUE(shaderc::Compile(source, "test.hlsl", "ps_4_0", "PS").ok);
}

// Explicit registers are kept; others take the lowest free slot when first
// used; what the final code never samples is neither declared nor reflected.
TEST(ResourceSlots, FollowRegistersAndUse) {
    const auto program = LoadOk(CompileOk("Texture2D unused;\n"
                                          "Texture2D fixedOne : register(t0);\n"
                                          "Texture2D automatic;\n"
                                          "SamplerState s;\n"
                                          "float4 PS(float2 uv : TEXCOORD) : SV_Target {\n"
                                          "    float4 dead = unused.Sample(s, uv);\n"
                                          "    return automatic.Sample(s, uv) + fixedOne.Sample(s, uv);\n"
                                          "}\n",
                                          "ps_4_0_level_9_1", "PS"));
    ASSERT_TRUE(program);
    const auto& bindings = program->Reflect().bindings;
    ASSERT_EQ(bindings.size(), 3u);
    EXPECT_EQ(bindings[0].name, "s");
    EXPECT_EQ(bindings[0].bindPoint, 0u);
    EXPECT_EQ(bindings[1].name, "fixedOne");
    EXPECT_EQ(bindings[1].bindPoint, 0u);
    EXPECT_EQ(bindings[2].name, "automatic");
    EXPECT_EQ(bindings[2].bindPoint, 1u);
    EXPECT_EQ(program->Decoded().textureSlots, (std::vector<uint32_t>{0, 1}));

    const shaderc::CompileResult clash = shaderc::Compile(
        "Texture2D a : register(t1);\nTexture2D b : register(t1);\n", "test.hlsl", "ps_4_0", "PS");
    EXPECT_EQ(clash.diagnostic, "test.hlsl:2:1: register of 'b' is already bound to 'a'");
}

TEST(HeaderOutput, DefinesTheArrayAndItsLength) {
    const std::string header = shaderc::MakeHeader({0x44, 0x58, 0x42, 0x43, 0xff}, "PixelShaderCode",
                                                   "PixelShader.hlsl", "ps_4_0_level_9_1", "PS");
    EXPECT_EQ(header,
              "// Generated by skyrift_shaderc from PixelShader.hlsl (profile ps_4_0_level_9_1, entry point PS). "
              "Do not edit.\n"
              "#pragma once\n\n"
              "inline constexpr unsigned char PixelShaderCode[5] = {\n"
              "    0x44, 0x58, 0x42, 0x43, 0xff,\n"
              "};\n"
              "inline constexpr unsigned long PixelShaderCodeLength = 5;\n");
}

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = std::filesystem::temp_directory_path() / ("shaderc_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const auto path = directory_ / name;
        std::ofstream(path) << text;
        return path;
    }

    // Exit status of the compiler, its standard error in `errors`.
    int RunCompiler(const std::filesystem::path& source, const std::filesystem::path& out, std::string& errors) {
        const auto errorFile = directory_ / "stderr.txt";
        const std::string command = std::string(SHADERC_PATH) + " --profile ps_4_0_level_9_1 --entry PS --name Code --out '" +
                                    out.string() + "' '" + source.string() + "' 2>'" + errorFile.string() + "'";
        const int status = std::system(command.c_str());
        std::ifstream file(errorFile);
        std::stringstream text;
        text << file.rdbuf();
        errors = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path directory_;
};

TEST_F(CommandLine, WritesTheHeaderOrFailsWithOneDiagnostic) {
    std::string errors;
    const auto header = directory_ / "Code.h";
    EXPECT_EQ(RunCompiler(Write("good.hlsl", kPixelSource), header, errors), 0) << errors;
    EXPECT_TRUE(errors.empty()) << errors;
    std::ifstream written(header);
    std::stringstream text;
    text << written.rdbuf();
    EXPECT_NE(text.str().find("inline constexpr unsigned char Code["), std::string::npos);
    EXPECT_NE(text.str().find("inline constexpr unsigned long CodeLength = "), std::string::npos);

    const auto bad = Write("bad.hlsl", "float4 PS() : SV_Target\n{\n    return missing;\n}\n");
    const auto untouched = directory_ / "untouched.h";
    EXPECT_EQ(RunCompiler(bad, untouched, errors), 1);
    EXPECT_EQ(errors, bad.string() + ":3:12: undeclared identifier 'missing'\n");
    EXPECT_FALSE(std::filesystem::exists(untouched));
}

}  // namespace
