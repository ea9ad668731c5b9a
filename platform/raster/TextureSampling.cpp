/*
 * Turns a texture coordinate into a colour. A coordinate is scaled to texels, snapped to 1/256 and
 * split into index and fraction; the index goes through the address mode, and one texel is read,
 * or four are blended by the fractions. The slot sampler keeps the bound views and descriptions in
 * fixed arrays and hands the chosen pair to the same free function.
 */
#include "raster/TextureSampling.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "raster/RasterMath.h"

namespace platform::raster {
namespace {

// Texel coordinates carry 8 fractional bits, like the hardware's fixed-point
// texel addressing; the cap keeps absurd coordinates inside 64 bits.
constexpr double kTexelFractionScale = 256.0;
constexpr double kCoordinateLimit = 1.0e9;

int64_t ToFixedTexel(float coordinate, uint32_t size, bool centreOffset) {
    double t = static_cast<double>(coordinate) * static_cast<double>(size);
    if (centreOffset) {
        t -= 0.5;
    }
    // Must precede the clamp, which passes NaN through; converting NaN to an integer is undefined.
    if (!(t == t)) {
        t = 0.0;  // NaN
    }
    t = std::clamp(t, -kCoordinateLimit, kCoordinateLimit);
    return static_cast<int64_t>(std::nearbyint(t * kTexelFractionScale));
}

// Maps a texel index onto the texture by the address mode; false when it
// falls on the border colour.
bool AddressTexel(AddressMode mode, int64_t index, int64_t size, int64_t& out) {
    switch (mode) {
    case AddressMode::Wrap:
        // The remainder of a negative index is negative or zero, hence the second step: -1 in size
        // 4 gives -1 + 4 = 3.
        out = ((index % size) + size) % size;
        return true;
    case AddressMode::Mirror: {
        const int64_t period = 2 * size;
        const int64_t m = ((index % period) + period) % period;
        // For size 4 the period is 8: index 4 maps to 3, 7 to 0, and -1 becomes 7 and so 0.
        out = m < size ? m : period - 1 - m;
        return true;
    }
    case AddressMode::MirrorOnce: {
        // Reflects once about zero, -1 to 0 and -2 to 1; anything further out sticks to the last
        // texel.
        const int64_t m = index < 0 ? -index - 1 : index;
        out = std::min(m, size - 1);
        return true;
    }
    case AddressMode::Border:
        out = index;
        return index >= 0 && index < size;
    case AddressMode::Clamp:
    default:
        out = std::clamp<int64_t>(index, 0, size - 1);
        return true;
    }
}

Float4 FetchTexel(const TextureView& texture, const SamplerDesc& sampler, int64_t x, int64_t y) {
    int64_t tx = 0;
    int64_t ty = 0;
    if (!AddressTexel(sampler.addressU, x, texture.width, tx) ||
        !AddressTexel(sampler.addressV, y, texture.height, ty)) {
        // Decided per texel, so linear filtering at an edge blends the border colour with real
        // texels.
        return sampler.borderColor;
    }
    const uint8_t* p = texture.data + static_cast<size_t>(ty) * texture.rowPitch + static_cast<size_t>(tx) * 4;
    const ChannelOffsets c = ChannelOffsetsOf(texture.layout);
    const float alpha = StoresAlpha(texture.layout) ? Unorm8ToFloat(p[c.a]) : 1.0f;
    return Float4{{Unorm8ToFloat(p[c.r]), Unorm8ToFloat(p[c.g]), Unorm8ToFloat(p[c.b]), alpha}};
}

}  // namespace

Float4 SampleTexture(const TextureView& texture, const SamplerDesc& sampler, float u, float v,
                     bool minifying) {
    if (texture.Empty()) {
        return Float4{};
    }
    const bool linear = minifying ? MinifiesLinearly(sampler.filter) : MagnifiesLinearly(sampler.filter);
    if (!linear) {
        const int64_t fx = ToFixedTexel(u, texture.width, false);
        const int64_t fy = ToFixedTexel(v, texture.height, false);
        // Rounds down, not towards zero: -1/256 belongs to texel -1, which the address mode must
        // see.
        return FetchTexel(texture, sampler, FloorDiv(fx, 256), FloorDiv(fy, 256));
    }
    const int64_t fx = ToFixedTexel(u, texture.width, true);
    const int64_t fy = ToFixedTexel(v, texture.height, true);
    const int64_t x0 = FloorDiv(fx, 256);
    const int64_t y0 = FloorDiv(fy, 256);
    // The remainder is 0 to 255, so the weight is exact and stays below 1.
    const float wx = static_cast<float>(fx - x0 * 256) / 256.0f;
    const float wy = static_cast<float>(fy - y0 * 256) / 256.0f;
    // Each neighbour is addressed on its own, so with Wrap the last column blends with column 0.
    const Float4 t00 = FetchTexel(texture, sampler, x0, y0);
    const Float4 t10 = FetchTexel(texture, sampler, x0 + 1, y0);
    const Float4 t01 = FetchTexel(texture, sampler, x0, y0 + 1);
    const Float4 t11 = FetchTexel(texture, sampler, x0 + 1, y0 + 1);
    Float4 out;
    for (uint32_t c = 0; c < 4; ++c) {
        const float top = t00[c] + (t10[c] - t00[c]) * wx;
        const float bottom = t01[c] + (t11[c] - t01[c]) * wx;
        out[c] = top + (bottom - top) * wy;
    }
    return out;
}

void SlotTextureSampler::BindTexture(uint32_t slot, const TextureView& view) {
    if (slot < kTextureSlots) {
        textures_[slot] = view;
    }
}

void SlotTextureSampler::BindSampler(uint32_t slot, const SamplerDesc& desc) {
    if (slot < kSamplerSlots) {
        samplers_[slot] = desc;
    }
}

void SlotTextureSampler::Clear() {
    std::fill(std::begin(textures_), std::end(textures_), TextureView{});
    std::fill(std::begin(samplers_), std::end(samplers_), SamplerDesc{});
}

Float4 SlotTextureSampler::Sample(uint32_t textureSlot, uint32_t samplerSlot, float u, float v) const {
    if (textureSlot >= kTextureSlots) {
        return Float4{};
    }
    // The reference binds to a temporary in both cases, which lives until the function returns.
    const SamplerDesc& sampler = samplerSlot < kSamplerSlots ? samplers_[samplerSlot] : SamplerDesc{};
    return SampleTexture(textures_[textureSlot], sampler, u, v);
}

}  // namespace platform::raster
