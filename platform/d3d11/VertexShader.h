// A vertex shader: the checked program the draw runs once per vertex.
#pragma once

#include <memory>

#include <d3d11.h>
#include <wrl/client.h>

#include "DeviceChild.h"
#include "shader/ShaderProgram.h"

namespace platform::d3d11 {

// Loads shader bytecode for `stage`: E_INVALIDARG for missing, malformed,
// unsupported or other-stage bytecode, and for bytecode without a level-9
// form when `needsLevel9Form` (a shader for a device at feature level 9_x);
// E_OUTOFMEMORY when loading ran out.
HRESULT LoadShaderProgram(const void* bytecode, SIZE_T length, shader::ShaderStage stage, bool needsLevel9Form,
                          std::unique_ptr<shader::ShaderProgram>& program);

class VertexShader final : public DeviceChild<ID3D11VertexShader> {
public:
    static Microsoft::WRL::ComPtr<VertexShader> Create(Device& device, std::unique_ptr<shader::ShaderProgram> program);

    const shader::ShaderProgram& Program() const { return *program_; }
    // The output register that carries SV_Position; -1 without one.
    int PositionOutput() const { return positionOutput_; }

private:
    VertexShader(Device& device, std::unique_ptr<shader::ShaderProgram> program);

    const std::unique_ptr<const shader::ShaderProgram> program_;
    const int positionOutput_;
};

}  // namespace platform::d3d11
