// A pixel shader: the checked program, with what the draw needs to know of
// it worked out once (where SV_Target goes, whether it is a single texture
// sample the rasterizer runs itself).
#pragma once

#include <memory>

#include <d3d11.h>
#include <wrl/client.h>

#include "DeviceChild.h"
#include "shader/ProgramAnalysis.h"
#include "shader/ShaderProgram.h"

namespace platform::d3d11 {

class PixelShader final : public DeviceChild<ID3D11PixelShader> {
public:
    static Microsoft::WRL::ComPtr<PixelShader> Create(Device& device, std::unique_ptr<shader::ShaderProgram> program);

    const shader::ShaderProgram& Program() const { return *program_; }
    const shader::PixelProgramShape& Shape() const { return shape_; }
    // The output register of SV_Target0; -1 when the program writes none.
    int TargetOutput() const { return targetOutput_; }
    // The input register declared as SV_Position; -1 without one.
    int PositionInput() const { return positionInput_; }

private:
    PixelShader(Device& device, std::unique_ptr<shader::ShaderProgram> program);

    const std::unique_ptr<const shader::ShaderProgram> program_;
    const shader::PixelProgramShape shape_;
    const int targetOutput_;
    const int positionInput_;
};

}  // namespace platform::d3d11
