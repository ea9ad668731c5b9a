// Helpers shared by the shader tests: compiling sources in memory, loading
// bytecode, rebuilding containers with one chunk replaced, and a sampler
// whose result shows exactly what it was asked for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Compiler.h"
#include "shader/DxbcChecksum.h"
#include "shader/DxbcContainer.h"
#include "shader/DxbcFormat.h"
#include "shader/ShaderProgram.h"

namespace shadertest {

using platform::shader::Float4;
using platform::shader::LoadStatus;
using platform::shader::ShaderProgram;

inline std::vector<uint8_t> CompileOk(const std::string& source, const std::string& profile,
                                      const std::string& entry) {
    const shaderc::CompileResult result = shaderc::Compile(source, "test.hlsl", profile, entry);
    EXPECT_TRUE(result.ok) << result.diagnostic << "\n" << source;
    return result.bytecode;
}

inline std::unique_ptr<ShaderProgram> LoadOk(const std::vector<uint8_t>& bytecode) {
    std::unique_ptr<ShaderProgram> program;
    EXPECT_EQ(ShaderProgram::Load(bytecode.data(), bytecode.size(), program), LoadStatus::Ok);
    return program;
}

inline LoadStatus LoadStatusOf(const std::vector<uint8_t>& bytecode) {
    std::unique_ptr<ShaderProgram> program;
    return ShaderProgram::Load(bytecode.data(), bytecode.size(), program);
}

inline uint32_t ReadWord(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

inline void WriteWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// Recomputes the checksum so that a deliberately altered container fails
// only on what the test altered.
inline void Resign(std::vector<uint8_t>& container) {
    const auto checksum = platform::shader::ContainerChecksum(container.data(), container.size());
    for (uint32_t i = 0; i < 4; ++i) WriteWord(container, 4 + 4 * i, checksum[i]);
}

// The same container with chunk `fourCC` given `data` (added when absent,
// dropped when `data` is null), rebuilt and signed.
inline std::vector<uint8_t> ReplaceChunk(const std::vector<uint8_t>& container, uint32_t fourCC,
                                         const std::vector<uint8_t>* data) {
    platform::shader::Container parsed;
    EXPECT_EQ(platform::shader::ParseContainer(container.data(), container.size(), parsed), LoadStatus::Ok);
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> chunks;
    bool replaced = false;
    for (const auto& chunk : parsed.chunks) {
        if (chunk.fourCC == fourCC) {
            replaced = true;
            if (data != nullptr) chunks.emplace_back(fourCC, *data);
        } else {
            chunks.emplace_back(chunk.fourCC, std::vector<uint8_t>(chunk.data, chunk.data + chunk.size));
        }
    }
    if (!replaced && data != nullptr) chunks.emplace_back(fourCC, *data);

    std::vector<uint8_t> out(32 + 4 * chunks.size(), 0);
    WriteWord(out, 0, platform::shader::dxbc::kContainerMagic);
    WriteWord(out, 20, 1);
    WriteWord(out, 28, uint32_t(chunks.size()));
    for (size_t i = 0; i < chunks.size(); ++i) {
        WriteWord(out, 32 + 4 * i, uint32_t(out.size()));
        const size_t at = out.size();
        out.resize(at + 8);
        WriteWord(out, at, chunks[i].first);
        WriteWord(out, at + 4, uint32_t(chunks[i].second.size()));
        out.insert(out.end(), chunks[i].second.begin(), chunks[i].second.end());
    }
    WriteWord(out, 24, uint32_t(out.size()));
    Resign(out);
    return out;
}

inline std::vector<uint8_t> Tokens(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) WriteWord(bytes, 4 * i, words[i]);
    return bytes;
}

// Answers (u, v, texture slot, sampler slot), so results show the request.
class EchoSampler : public platform::shader::TextureSampler {
public:
    Float4 Sample(uint32_t textureSlot, uint32_t samplerSlot, float u, float v) const override {
        ++calls;
        return {u, v, float(textureSlot), float(samplerSlot)};
    }
    mutable int calls = 0;
};

}  // namespace shadertest
