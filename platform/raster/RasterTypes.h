// Plain data of one draw as the rasterizer sees it. The Direct3D 11 device
// translates its bound state into these records; nothing here knows about COM
// objects or the device. Field meanings follow the Direct3D 11 structures they
// mirror (D3D11_VIEWPORT, D3D11_RENDER_TARGET_BLEND_DESC, ...), and the enum
// values are those of the matching D3D11_* enums, so the device can convert
// with a static_cast.
#pragma once

#include <cstdint>

#include "raster/TextureSampling.h"

namespace platform::raster {

// Pixel shader input registers are limited to 32 in shader model 4.
inline constexpr uint32_t kMaxRegisters = 32;

// The render target: 4-byte UNORM pixels in the byte order `layout` names.
// Swap-chain back buffers are the same storage.
struct RenderTarget : PixelBlock {
    PixelLayout layout = PixelLayout::B8G8R8A8;
};

// D3D11_VIEWPORT.
struct Viewport {
    float topLeftX = 0.0f;
    float topLeftY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
};

// D3D11_BLEND values.
enum class Blend : uint32_t {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
    SrcAlphaSat = 11,
    BlendFactor = 14,
    InvBlendFactor = 15,
};

// D3D11_BLEND_OP values.
enum class BlendOp : uint32_t {
    Add = 1,
    Subtract = 2,
    RevSubtract = 3,
    Min = 4,
    Max = 5,
};

// D3D11_COLOR_WRITE_ENABLE bits.
inline constexpr uint8_t kWriteRed = 1;
inline constexpr uint8_t kWriteGreen = 2;
inline constexpr uint8_t kWriteBlue = 4;
inline constexpr uint8_t kWriteAlpha = 8;
inline constexpr uint8_t kWriteAll = 15;

// D3D11_RENDER_TARGET_BLEND_DESC of render target 0, plus the blend factor and
// sample mask of OMSetBlendState. The defaults are the device's default state:
// no blending, every channel written.
struct OutputMergerState {
    bool blendEnable = false;
    Blend srcBlend = Blend::One;
    Blend destBlend = Blend::Zero;
    BlendOp blendOp = BlendOp::Add;
    Blend srcBlendAlpha = Blend::One;
    Blend destBlendAlpha = Blend::Zero;
    BlendOp blendOpAlpha = BlendOp::Add;
    uint8_t writeMask = kWriteAll;
    Float4 blendFactor{1.0f, 1.0f, 1.0f, 1.0f};
    // A single-sampled target keeps its pixels only when bit 0 is set.
    uint32_t sampleMask = 0xFFFFFFFFu;
};

// Post-vertex-shader vertices of a triangle list: `vertexCount` vertices of
// `registersPerVertex` float4 registers each, laid out as the pixel shader's
// input registers (register r of a vertex feeds input register r).
// `positionRegister` holds the clip-space position (SV_Position). A trailing
// partial triangle is ignored, as the input assembler does.
struct VertexStream {
    const Float4* registers = nullptr;
    uint32_t vertexCount = 0;
    uint32_t registersPerVertex = 0;
    uint32_t positionRegister = 0;
};

// The general pixel stage: the shader interpreter, run once per covered pixel.
// `inputs` holds `registersPerVertex` interpolated registers; the position
// register holds SV_Position: the pixel centre (x + 0.5, y + 0.5), the depth
// after the viewport's depth mapping, and the interpolated clip-space w.
class IPixelShaderStage {
public:
    virtual ~IPixelShaderStage() = default;
    // False discards the pixel.
    virtual bool ShadePixel(const Float4* inputs, Float4& target) = 0;
};

// A pixel shader that is exactly one sample of one texture with one sampler
// at an interpolated input, written to the target unchanged apart from the
// result swizzle (what the shader analysis recognises). The rasterizer runs
// it itself and may take a fast path for it.
struct SingleSampleStage {
    uint32_t coordRegister = 1;
    // Components of `coordRegister` that hold u and v (0 = x ... 3 = w).
    uint8_t uComponent = 0;
    uint8_t vComponent = 1;
    // Target channel c (r, g, b, a) receives sampled channel resultSwizzle[c].
    uint8_t resultSwizzle[4] = {0, 1, 2, 3};
    // An empty texture (null data) samples as zero, as an unbound slot does.
    TextureView texture;
    SamplerDesc sampler;
};

// Exactly one of the two is set.
struct PixelStage {
    const SingleSampleStage* singleSample = nullptr;
    IPixelShaderStage* shader = nullptr;
};

// Everything one Draw needs. The rasterizer state is the device's default:
// solid fill, back faces culled (clockwise on screen is front), depth clip on,
// no scissor. The pixel stage must not read the render target's storage.
struct DrawCall {
    VertexStream vertices;
    Viewport viewport;
    RenderTarget target;
    OutputMergerState outputMerger;
    PixelStage pixel;
};

enum class DrawStatus {
    Drawn,     // the draw ran (it may still have covered no pixel)
    Rejected,  // inconsistent input: nothing was touched
};

// What a draw did, for tests and diagnostics.
struct DrawReport {
    DrawStatus status = DrawStatus::Drawn;
    uint32_t fastQuads = 0;          // quads taken by a fast path
    uint32_t generalTriangles = 0;   // triangles sent to the general path
};

}  // namespace platform::raster
