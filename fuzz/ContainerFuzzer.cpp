// libFuzzer entry: any bytes through the loader, and whatever loads through
// the interpreter and the analysis once. Each input is also tried with its
// size field and checksum made right, or almost nothing would get past the
// checksum. The regression test treats the kept corpus the same way.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "shader/DxbcChecksum.h"
#include "shader/ProgramAnalysis.h"
#include "shader/ShaderProgram.h"

namespace {

class ZeroSampler : public platform::shader::TextureSampler {
public:
    platform::shader::Float4 Sample(uint32_t, uint32_t, float u, float v) const override { return {u, v, 0.0f, 1.0f}; }
};

void Exercise(const uint8_t* data, size_t size) {
    std::unique_ptr<platform::shader::ShaderProgram> program;
    if (platform::shader::ShaderProgram::Load(data, size, program) != platform::shader::LoadStatus::Ok) return;
    std::vector<platform::shader::Float4> inputs(program->InputRegisterCount(), {0.25f, 0.5f, 0.75f, 1.0f});
    std::vector<platform::shader::Float4> outputs(program->OutputRegisterCount());
    const ZeroSampler sampler;
    program->Execute(inputs.data(), uint32_t(inputs.size()), outputs.data(), uint32_t(outputs.size()), &sampler);
    platform::shader::AnalyzeVertexProgram(program->Decoded());
    platform::shader::AnalyzePixelProgram(program->Decoded());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Exercise(data, size);
    if (size < 32) return 0;
    std::vector<uint8_t> fixed(data, data + size);
    for (int i = 0; i < 4; ++i) fixed[24 + i] = uint8_t(size >> (8 * i));
    const auto checksum = platform::shader::ContainerChecksum(fixed.data(), size);
    for (int w = 0; w < 4; ++w) {
        for (int i = 0; i < 4; ++i) fixed[4 + 4 * w + i] = uint8_t(checksum[w] >> (8 * i));
    }
    Exercise(fixed.data(), size);
    return 0;
}
