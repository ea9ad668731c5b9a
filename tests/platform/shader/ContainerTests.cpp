// The container layer: checksum, the compiled programs read back with the
// signatures and bindings the engine relies on, and malformed containers
// refused before anything is decoded.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PixelShader.h"
#include "ShaderTestSupport.h"
#include "shader/Disassembler.h"
#include "shader/Level9Format.h"
#include "shader/ProgramAnalysis.h"
#include "vertexShader.h"

namespace {

using namespace shadertest;
using platform::shader::Container;
using platform::shader::ContainerChecksum;
using platform::shader::Md5;
using platform::shader::ParseContainer;
using platform::shader::SignatureElement;
namespace dxbc = platform::shader::dxbc;

std::vector<uint8_t> VertexBytes() { return {VertexShaderCode, VertexShaderCode + VertexShaderCodeLength}; }
std::vector<uint8_t> PixelBytes() { return {PixelShaderCode, PixelShaderCode + PixelShaderCodeLength}; }

TEST(Checksum, BlockTransformMatchesPublishedDigests) {
    const struct {
        const char* text;
        platform::shader::Md5State digest;  // the digest bytes as little-endian words
    } cases[] = {
        {"", {0xd98c1dd4, 0x04b2008f, 0x980980e9, 0x7e42f8ec}},
        {"abc", {0x98500190, 0xb04fd23c, 0x7d3f96d6, 0x727fe128}},
        {"message digest", {0x7d696bf9, 0x8d93b77c, 0x312f5a52, 0xd061f1aa}},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         {0xa2f4ed57, 0x55c9e32b, 0x2eda49ac, 0x7ab60721}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Md5(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text)), c.digest) << '"' << c.text << '"';
    }
}

TEST(Checksum, EmbeddedContainersCarryTheirChecksum) {
    for (const auto& bytes : {VertexBytes(), PixelBytes()}) {
        const auto checksum = ContainerChecksum(bytes.data(), bytes.size());
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadWord(bytes, 4 + 4 * i), checksum[i]);
    }
}

// Every payload length modulo 64 takes one of the two closing-block layouts;
// each byte of the payload has to reach the checksum in both.
TEST(Checksum, EveryPayloadByteCounts) {
    for (size_t payload : {size_t(0), size_t(55), size_t(56), size_t(63), size_t(64), size_t(120), size_t(130)}) {
        std::vector<uint8_t> bytes(20 + payload, 0x5A);
        const auto base = ContainerChecksum(bytes.data(), bytes.size());
        for (size_t i = 20; i < bytes.size(); ++i) {
            bytes[i] ^= 1;
            EXPECT_NE(ContainerChecksum(bytes.data(), bytes.size()), base) << "payload " << payload << " byte " << i;
            bytes[i] ^= 1;
        }
        std::vector<uint8_t> longer(bytes.size() + 4, 0x5A);
        EXPECT_NE(ContainerChecksum(longer.data(), longer.size()), base) << "payload " << payload;
    }
}

struct ExpectedElement {
    const char* name;
    uint32_t reg;
    uint8_t mask;
    uint8_t readWrite;
    uint32_t systemValue;
};

void ExpectSignature(const platform::shader::Signature& actual, std::initializer_list<ExpectedElement> expected,
                     const char* which) {
    ASSERT_EQ(actual.size(), expected.size()) << which;
    size_t i = 0;
    for (const ExpectedElement& e : expected) {
        const SignatureElement& a = actual[i++];
        EXPECT_EQ(a.semanticName, e.name) << which;
        EXPECT_EQ(a.semanticIndex, 0u) << which << " " << e.name;
        EXPECT_EQ(a.registerIndex, e.reg) << which << " " << e.name;
        EXPECT_EQ(a.mask, e.mask) << which << " " << e.name;
        EXPECT_EQ(a.readWriteMask, e.readWrite) << which << " " << e.name;
        EXPECT_EQ(a.systemValue, e.systemValue) << which << " " << e.name;
        EXPECT_EQ(a.componentType, dxbc::kComponentTypeFloat32) << which << " " << e.name;
    }
}

TEST(CompiledPrograms, VertexShaderReadsBackAsPassThrough) {
    const auto program = LoadOk(VertexBytes());
    ASSERT_TRUE(program);
    EXPECT_EQ(program->Stage(), platform::shader::ShaderStage::Vertex);
    ExpectSignature(program->InputSignature(), {{"POSITION", 0, 0xF, 0xF, 0}, {"TEXCOORD", 1, 0x3, 0x3, 0}}, "input");
    ExpectSignature(program->OutputSignature(),
                    {{"SV_POSITION", 0, 0xF, 0, dxbc::kSystemValuePosition}, {"TEXCOORD", 1, 0x3, 0, 0}}, "output");
    EXPECT_TRUE(program->Reflect().bindings.empty());
    EXPECT_EQ(program->Reflect().target, 0xFFFE0400u);
    EXPECT_EQ(platform::shader::Disassemble(program->Decoded()),
              "vs_4_0\n"
              "dcl_input v0.xyzw\n"
              "dcl_input v1.xy\n"
              "dcl_output_siv o0.xyzw, position\n"
              "dcl_output o1.xy\n"
              "mov o0.xyzw, v0.xyzw\n"
              "mov o1.xy, v1.xyxx\n"
              "ret\n");
}

TEST(CompiledPrograms, PixelShaderReadsBackAsOneSample) {
    const auto program = LoadOk(PixelBytes());
    ASSERT_TRUE(program);
    EXPECT_EQ(program->Stage(), platform::shader::ShaderStage::Pixel);
    // SV_POSITION is declared but not read; TEXCOORD is read.
    ExpectSignature(program->InputSignature(),
                    {{"SV_POSITION", 0, 0xF, 0, dxbc::kSystemValuePosition}, {"TEXCOORD", 1, 0x3, 0x3, 0}}, "input");
    ExpectSignature(program->OutputSignature(), {{"SV_Target", 0, 0xF, 0, dxbc::kSystemValueTarget}}, "output");
    const auto& bindings = program->Reflect().bindings;
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].name, "samLinear");
    EXPECT_EQ(bindings[0].inputType, dxbc::kInputTypeSampler);
    EXPECT_EQ(bindings[0].bindPoint, 0u);
    EXPECT_EQ(bindings[0].bindCount, 1u);
    EXPECT_EQ(bindings[1].name, "tx");
    EXPECT_EQ(bindings[1].inputType, dxbc::kInputTypeTexture);
    EXPECT_EQ(bindings[1].returnType, dxbc::kReturnTypeFloat);
    EXPECT_EQ(bindings[1].dimension, dxbc::kSrvDimensionTexture2D);
    EXPECT_EQ(bindings[1].flags, dxbc::kTextureComponentsFour);
    EXPECT_EQ(bindings[1].bindPoint, 0u);
    EXPECT_EQ(bindings[1].bindCount, 1u);
    EXPECT_EQ(program->Reflect().target, 0xFFFF0400u);
    EXPECT_EQ(platform::shader::Disassemble(program->Decoded()),
              "ps_4_0\n"
              "dcl_sampler s0, mode_default\n"
              "dcl_resource_texture2d (float,float,float,float) t0\n"
              "dcl_input_ps linear v1.xy\n"
              "dcl_output o0.xyzw\n"
              "sample o0.xyzw, v1.xyxx, t0.xyzw, s0\n"
              "ret\n");
}

TEST(CompiledPrograms, ContainerHeaderAndChunks) {
    for (const auto& bytes : {VertexBytes(), PixelBytes()}) {
        Container container;
        ASSERT_EQ(ParseContainer(bytes.data(), bytes.size(), container), LoadStatus::Ok);
        EXPECT_EQ(ReadWord(bytes, 20), 1u) << "container version";
        EXPECT_EQ(ReadWord(bytes, 24), bytes.size()) << "total size";
        std::vector<uint32_t> kinds;
        for (const auto& chunk : container.chunks) kinds.push_back(chunk.fourCC);
        EXPECT_EQ(kinds, (std::vector<uint32_t>{platform::shader::level9::kChunkAon9, dxbc::kChunkShdr,
                                                dxbc::kChunkStat, dxbc::kChunkRdef, dxbc::kChunkIsgn,
                                                dxbc::kChunkOsgn}));
    }
    // Two-move vertex stage and single-sample pixel stage: 26 and 25 tokens.
    Container vertex, pixel;
    const auto v = VertexBytes();
    const auto p = PixelBytes();
    ParseContainer(v.data(), v.size(), vertex);
    ParseContainer(p.data(), p.size(), pixel);
    EXPECT_EQ(vertex.Find(dxbc::kChunkShdr)->size, 104u);
    EXPECT_EQ(pixel.Find(dxbc::kChunkShdr)->size, 100u);
    EXPECT_EQ(vertex.Find(dxbc::kChunkIsgn)->size, 76u);
    EXPECT_EQ(vertex.Find(dxbc::kChunkOsgn)->size, 80u);
    EXPECT_EQ(pixel.Find(dxbc::kChunkIsgn)->size, 80u);
    EXPECT_EQ(pixel.Find(dxbc::kChunkOsgn)->size, 44u);
}

TEST(CompiledPrograms, SemanticLookupIgnoresCase) {
    const auto program = LoadOk(VertexBytes());
    ASSERT_TRUE(program);
    const auto* texcoord = platform::shader::FindSignatureElement(program->InputSignature(), "texcoord", 0);
    ASSERT_NE(texcoord, nullptr);
    EXPECT_EQ(texcoord->registerIndex, 1u);
    EXPECT_EQ(platform::shader::FindSignatureElement(program->InputSignature(), "TEXCOORD", 1), nullptr);
    EXPECT_EQ(platform::shader::FindSignatureElement(program->InputSignature(), "COLOR", 0), nullptr);
}

// ---- malformed containers ------------------------------------------------

size_t ChunkOffset(const std::vector<uint8_t>& bytes, uint32_t fourCC) {
    Container container;
    EXPECT_EQ(ParseContainer(bytes.data(), bytes.size(), container), LoadStatus::Ok);
    return size_t(container.Find(fourCC)->data - bytes.data());
}

std::vector<uint8_t> ChunkData(const std::vector<uint8_t>& bytes, uint32_t fourCC) {
    const size_t at = ChunkOffset(bytes, fourCC);
    return {bytes.begin() + long(at), bytes.begin() + long(at + ReadWord(bytes, at - 4))};
}

TEST(MalformedContainers, AreRefused) {
    const std::vector<uint8_t> good = PixelBytes();
    const size_t shdr = ChunkOffset(good, dxbc::kChunkShdr);
    const size_t isgn = ChunkOffset(good, dxbc::kChunkIsgn);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto mutate = [&](const char* name, bool resign, auto change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        if (resign) Resign(bytes);
        cases.push_back({name, std::move(bytes)});
    };
    auto withChunk = [&](const char* name, uint32_t fourCC, const std::vector<uint8_t>* data) {
        cases.push_back({name, ReplaceChunk(good, fourCC, data)});
    };

    cases.push_back({"empty", {}});
    cases.push_back({"shorter than a header", {good.begin(), good.begin() + 31}});
    cases.push_back({"truncated by one byte", {good.begin(), good.end() - 1}});
    mutate("bad magic", false, [](auto& b) { b[0] = 'X'; });
    mutate("checksum altered", false, [](auto& b) { b[4] ^= 1; });
    mutate("payload altered after signing", false, [](auto& b) { b.back() ^= 1; });
    mutate("longer than its size field", true, [](auto& b) { b.resize(b.size() + 4); });
    mutate("size field too large", true, [](auto& b) { WriteWord(b, 24, uint32_t(b.size() + 4)); });
    mutate("container version 2", true, [](auto& b) { WriteWord(b, 20, 2); });
    mutate("chunk table past the end", true, [](auto& b) { WriteWord(b, 28, 0x40000000); });
    mutate("chunk offset past the end", true, [](auto& b) { WriteWord(b, 32, uint32_t(b.size())); });
    mutate("chunk offset into the header", true, [](auto& b) { WriteWord(b, 32, 0); });
    mutate("chunk offset unaligned", true, [](auto& b) { WriteWord(b, 32, ReadWord(b, 32) + 1); });
    mutate("chunk size past the end", true, [&](auto& b) { WriteWord(b, shdr - 4, 0xFFFFFFF0); });
    mutate("same chunk twice", true, [](auto& b) { WriteWord(b, 36, ReadWord(b, 32)); });
    withChunk("no SHDR", dxbc::kChunkShdr, nullptr);
    withChunk("no ISGN", dxbc::kChunkIsgn, nullptr);
    withChunk("no OSGN", dxbc::kChunkOsgn, nullptr);

    // Inside the chunks, each signed so only the content is wrong.
    std::vector<uint8_t> signature = ChunkData(good, dxbc::kChunkIsgn);
    WriteWord(signature, 8, 0x1000);  // first element's name offset
    withChunk("signature name outside its chunk", dxbc::kChunkIsgn, &signature);
    signature = ChunkData(good, dxbc::kChunkIsgn);
    WriteWord(signature, 0, 1000);
    withChunk("signature count past its chunk", dxbc::kChunkIsgn, &signature);
    signature = ChunkData(good, dxbc::kChunkIsgn);
    WriteWord(signature, 8 + 24 + 16, 2);  // TEXCOORD moved away from the declared v1
    withChunk("declaration without a signature element", dxbc::kChunkIsgn, &signature);
    mutate("signature mask beyond xyzw", true, [&](auto& b) { b[isgn + 8 + 20] = 0x1F; });

    std::vector<uint8_t> code = ChunkData(good, dxbc::kChunkShdr);
    WriteWord(code, 4, 1000);
    withChunk("token count past its chunk", dxbc::kChunkShdr, &code);
    code = ChunkData(good, dxbc::kChunkShdr);
    WriteWord(code, 8, ReadWord(code, 8) & 0x00FFFFFF);
    withChunk("instruction of length zero", dxbc::kChunkShdr, &code);
    code = ChunkData(good, dxbc::kChunkShdr);
    code.resize(code.size() - 4);  // drop ret
    WriteWord(code, 4, uint32_t(code.size() / 4));
    withChunk("no ret", dxbc::kChunkShdr, &code);
    code = ChunkData(good, dxbc::kChunkShdr);
    WriteWord(code, 19 * 4, 5);  // sample reads v5, which is not declared
    withChunk("undeclared input", dxbc::kChunkShdr, &code);

    const std::vector<uint8_t> vertexReflection = ChunkData(VertexBytes(), dxbc::kChunkRdef);
    withChunk("reflection of another stage", dxbc::kChunkRdef, &vertexReflection);

    for (const Case& c : cases) {
        std::unique_ptr<ShaderProgram> program;
        EXPECT_EQ(ShaderProgram::Load(c.bytes.data(), c.bytes.size(), program), LoadStatus::Malformed) << c.name;
        EXPECT_FALSE(program) << c.name;
    }
    std::unique_ptr<ShaderProgram> program;
    EXPECT_EQ(ShaderProgram::Load(nullptr, 100, program), LoadStatus::Malformed);
}

TEST(MalformedContainers, ReflectionIsOptional) {
    EXPECT_EQ(LoadStatusOf(ReplaceChunk(PixelBytes(), dxbc::kChunkRdef, nullptr)), LoadStatus::Ok);
}

void ExpectLoadsSafely(const std::vector<uint8_t>& bytes, const std::string& name) {
    std::unique_ptr<ShaderProgram> program;
    const LoadStatus status = ShaderProgram::Load(bytes.data(), bytes.size(), program);
    EXPECT_EQ(status == LoadStatus::Ok, program != nullptr) << name;
    if (!program) return;
    std::vector<Float4> inputs(program->InputRegisterCount()), outputs(program->OutputRegisterCount());
    EchoSampler sampler;
    EXPECT_TRUE(program->Execute(inputs.data(), uint32_t(inputs.size()), outputs.data(), uint32_t(outputs.size()),
                                 &sampler))
        << name;
    platform::shader::AnalyzeVertexProgram(program->Decoded());
    platform::shader::AnalyzePixelProgram(program->Decoded());
}

// Inputs kept from fuzzing must stay harmless, raw and (as the fuzzer also
// tries them) with their size field and checksum made right.
TEST(MalformedContainers, RegressionCorpusLoadsSafely) {
    const std::filesystem::path corpus(SHADER_CORPUS_DIR);
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ExpectLoadsSafely(bytes, entry.path().string());
        if (bytes.size() >= 32) {
            WriteWord(bytes, 24, uint32_t(bytes.size()));
            Resign(bytes);
            ExpectLoadsSafely(bytes, entry.path().string() + " (signed)");
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
