#include "PixelShader.h"

#include "shader/DxbcFormat.h"

namespace platform::d3d11 {

using Microsoft::WRL::ComPtr;

namespace {

int FindRegister(const shader::Signature& signature, uint32_t systemValue) {
    for (const shader::SignatureElement& element : signature) {
        if (element.systemValue == systemValue && (systemValue != shader::dxbc::kSystemValueTarget ||
                                                   element.semanticIndex == 0)) {
            return static_cast<int>(element.registerIndex);
        }
    }
    return -1;
}

}  // namespace

PixelShader::PixelShader(Device& device, std::unique_ptr<shader::ShaderProgram> program)
    : DeviceChild(device),
      program_(std::move(program)),
      shape_(shader::AnalyzePixelProgram(program_->Decoded())),
      targetOutput_(FindRegister(program_->OutputSignature(), shader::dxbc::kSystemValueTarget)),
      positionInput_(FindRegister(program_->InputSignature(), shader::dxbc::kSystemValuePosition)) {}

ComPtr<PixelShader> PixelShader::Create(Device& device, std::unique_ptr<shader::ShaderProgram> program) {
    ComPtr<PixelShader> shader;
    shader.Attach(new PixelShader(device, std::move(program)));
    return shader;
}

}  // namespace platform::d3d11
