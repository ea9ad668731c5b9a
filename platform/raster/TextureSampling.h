// Texture sampling as a pixel shader sees it: a texture view, a sampler
// description and one function that samples with Direct3D's conventions. The
// shader interpreter samples only through ITextureSampler, so it never touches
// texture storage itself.
#pragma once

#include <cstdint>

#include "pixels/PixelBlock.h"

namespace platform::raster {

struct Float4 {
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    float& operator[](uint32_t i) { return v[i]; }
    float operator[](uint32_t i) const { return v[i]; }
};

// Byte order of a 4-byte UNORM pixel in memory.
enum class PixelLayout : uint8_t {
    B8G8R8A8,  // DXGI_FORMAT_B8G8R8A8_UNORM
    R8G8B8A8,  // DXGI_FORMAT_R8G8B8A8_UNORM
    // B8G8R8A8 whose alpha byte is not stored (storage a host writes, such
    // as an X server's 32-bit pixels with an undefined padding byte): every
    // read sees alpha 0xFF.
    B8G8R8X8,
};

inline bool StoresAlpha(PixelLayout layout) { return layout != PixelLayout::B8G8R8X8; }
// What a read ORs into each 4-byte pixel of `layout` (alpha in the top byte
// of a little-endian word).
inline uint32_t AlphaFill(PixelLayout layout) { return StoresAlpha(layout) ? 0u : 0xFF000000u; }

// One mip level of a 2D texture, in the byte order `layout` names. An empty
// view (null data or a zero size) samples as (0, 0, 0, 0), as an unbound slot
// does.
struct TextureView : ConstPixelBlock {
    PixelLayout layout = PixelLayout::B8G8R8A8;

    bool Empty() const { return data == nullptr || width == 0 || height == 0; }
};

// D3D11_FILTER values. Any value is accepted: bit 0x10 selects linear
// minification, bit 0x04 linear magnification (anisotropic counts as linear);
// mip and comparison bits have no effect on a single mip level.
enum class Filter : uint32_t {
    MinMagMipPoint = 0x00,
    MinMagPointMipLinear = 0x01,
    MinPointMagLinearMipPoint = 0x04,
    MinPointMagMipLinear = 0x05,
    MinLinearMagMipPoint = 0x10,
    MinLinearMagPointMipLinear = 0x11,
    MinMagLinearMipPoint = 0x14,
    MinMagMipLinear = 0x15,
    Anisotropic = 0x55,
};

inline bool MinifiesLinearly(Filter f) { return (static_cast<uint32_t>(f) & 0x10u) != 0; }
inline bool MagnifiesLinearly(Filter f) { return (static_cast<uint32_t>(f) & 0x04u) != 0; }

// D3D11_TEXTURE_ADDRESS_MODE values.
enum class AddressMode : uint32_t {
    Wrap = 1,
    Mirror = 2,
    Clamp = 3,
    Border = 4,
    MirrorOnce = 5,
};

// The fields of D3D11_SAMPLER_DESC that matter for one mip level. The
// defaults are Direct3D 11's default sampler, which an unbound slot uses.
struct SamplerDesc {
    Filter filter = Filter::MinMagMipLinear;
    AddressMode addressU = AddressMode::Clamp;
    AddressMode addressV = AddressMode::Clamp;
    Float4 borderColor{{1.0f, 1.0f, 1.0f, 1.0f}};
};

// Samples `texture` at (u, v) and returns (r, g, b, a) in [0, 1].
// Texel centres lie at (i + 0.5) / width: linear filtering starts from
// u * width - 0.5, point filtering takes floor(u * width); coordinates are
// snapped to 1/256 texel first, and linear weights are multiples of 1/256.
// `minifying` picks the sampler's minification filter instead of its
// magnification filter (level-of-detail above 0).
Float4 SampleTexture(const TextureView& texture, const SamplerDesc& sampler, float u, float v,
                     bool minifying = false);

// What the shader interpreter samples through: texture slot tN with sampler
// slot sM at (u, v).
class ITextureSampler {
public:
    virtual ~ITextureSampler() = default;
    virtual Float4 Sample(uint32_t textureSlot, uint32_t samplerSlot, float u, float v) const = 0;
};

// ITextureSampler over the views and samplers bound to the pixel stage.
// Without derivatives it cannot know the level of detail, so it always uses
// the magnification filter. An unbound texture samples as zero; an unbound
// sampler slot is the default sampler.
class SlotTextureSampler final : public ITextureSampler {
public:
    static constexpr uint32_t kTextureSlots = 128;  // D3D11 shader resource slots
    static constexpr uint32_t kSamplerSlots = 16;   // D3D11 sampler slots

    // Out-of-range slots are ignored.
    void BindTexture(uint32_t slot, const TextureView& view);
    void BindSampler(uint32_t slot, const SamplerDesc& desc);
    void Clear();

    Float4 Sample(uint32_t textureSlot, uint32_t samplerSlot, float u, float v) const override;

private:
    TextureView textures_[kTextureSlots];
    SamplerDesc samplers_[kSamplerSlots];
};

}  // namespace platform::raster
