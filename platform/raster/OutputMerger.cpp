#include "raster/OutputMerger.h"

#include <algorithm>

#include "raster/RasterMath.h"

namespace platform::raster {
namespace {

float Saturate(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }  // NaN -> 0

// The factor for channel c (3 = alpha) of the colour or alpha blend.
float BlendFactorOf(Blend blend, const Float4& src, const Float4& dst, const Float4& constant,
                    uint32_t c) {
    const bool alpha = c == 3;
    switch (blend) {
    case Blend::Zero: return 0.0f;
    case Blend::One: return 1.0f;
    case Blend::SrcColor: return src[c];
    case Blend::InvSrcColor: return 1.0f - src[c];
    case Blend::SrcAlpha: return src[3];
    case Blend::InvSrcAlpha: return 1.0f - src[3];
    case Blend::DestAlpha: return dst[3];
    case Blend::InvDestAlpha: return 1.0f - dst[3];
    case Blend::DestColor: return dst[c];
    case Blend::InvDestColor: return 1.0f - dst[c];
    case Blend::SrcAlphaSat: return alpha ? 1.0f : std::min(src[3], 1.0f - dst[3]);
    case Blend::BlendFactor: return constant[c];
    case Blend::InvBlendFactor: return 1.0f - constant[c];
    }
    return 0.0f;
}

float Combine(BlendOp op, float s, float d, float sf, float df) {
    switch (op) {
    case BlendOp::Add: return s * sf + d * df;
    case BlendOp::Subtract: return s * sf - d * df;
    case BlendOp::RevSubtract: return d * df - s * sf;
    case BlendOp::Min: return std::min(s, d);
    case BlendOp::Max: return std::max(s, d);
    }
    return s;
}

}  // namespace

void MergePixel(const RenderTarget& target, const OutputMergerState& state, uint32_t x, uint32_t y,
                const Float4& colour) {
    if ((state.sampleMask & 1u) == 0 || (state.writeMask & kWriteAll) == 0) {
        return;
    }
    uint8_t* p = target.data + static_cast<size_t>(y) * target.rowPitch + static_cast<size_t>(x) * 4;
    const ChannelOffsets offsets = ChannelOffsetsOf(target.layout);
    const uint8_t offset[4] = {offsets.r, offsets.g, offsets.b, offsets.a};

    Float4 src;
    for (uint32_t c = 0; c < 4; ++c) {
        src[c] = Saturate(colour[c]);
    }
    Float4 result = src;
    if (state.blendEnable) {
        Float4 dst;
        for (uint32_t c = 0; c < 4; ++c) {
            dst[c] = Unorm8ToFloat(p[offset[c]]);
        }
        if (!StoresAlpha(target.layout)) dst[3] = 1.0f;
        for (uint32_t c = 0; c < 4; ++c) {
            const bool alpha = c == 3;
            const Blend sb = alpha ? state.srcBlendAlpha : state.srcBlend;
            const Blend db = alpha ? state.destBlendAlpha : state.destBlend;
            const BlendOp op = alpha ? state.blendOpAlpha : state.blendOp;
            const float sf = BlendFactorOf(sb, src, dst, state.blendFactor, c);
            const float df = BlendFactorOf(db, src, dst, state.blendFactor, c);
            result[c] = Saturate(Combine(op, src[c], dst[c], sf, df));
        }
    }
    for (uint32_t c = 0; c < 4; ++c) {
        if ((state.writeMask & (1u << c)) != 0) {
            p[offset[c]] = FloatToUnorm8(result[c]);
        }
    }
}

}  // namespace platform::raster
