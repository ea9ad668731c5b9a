#include "VertexShader.h"

#include "shader/DxbcFormat.h"

namespace platform::d3d11 {

using Microsoft::WRL::ComPtr;

HRESULT LoadShaderProgram(const void* bytecode, SIZE_T length, shader::ShaderStage stage, bool needsLevel9Form,
                          std::unique_ptr<shader::ShaderProgram>& program) {
    if (bytecode == nullptr || length == 0) return E_INVALIDARG;
    switch (shader::ShaderProgram::Load(bytecode, length, program)) {
        case shader::LoadStatus::Ok:
            if (program->Stage() != stage || (needsLevel9Form && !program->HasLevel9Form())) {
                program.reset();
                return E_INVALIDARG;
            }
            return S_OK;
        case shader::LoadStatus::OutOfMemory: return E_OUTOFMEMORY;
        case shader::LoadStatus::Malformed:
        case shader::LoadStatus::Unsupported: break;
    }
    return E_INVALIDARG;
}

namespace {

int FindPositionOutput(const shader::ShaderProgram& program) {
    for (const shader::SignatureElement& element : program.OutputSignature()) {
        if (element.systemValue == shader::dxbc::kSystemValuePosition) return static_cast<int>(element.registerIndex);
    }
    return -1;
}

}  // namespace

VertexShader::VertexShader(Device& device, std::unique_ptr<shader::ShaderProgram> program)
    : DeviceChild(device), program_(std::move(program)), positionOutput_(FindPositionOutput(*program_)) {}

ComPtr<VertexShader> VertexShader::Create(Device& device, std::unique_ptr<shader::ShaderProgram> program) {
    ComPtr<VertexShader> shader;
    shader.Attach(new VertexShader(device, std::move(program)));
    return shader;
}

}  // namespace platform::d3d11
