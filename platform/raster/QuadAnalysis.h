// The conservative analysis that decides whether a pair of triangles can be
// drawn by a fast path. It looks at plain numbers only (snapped corners,
// texel mapping, state) and answers with a kind; anything it cannot prove to
// give the reference path's pixels is QuadKind::General.
#pragma once

#include <cstdint>

#include "raster/RasterMath.h"
#include "raster/RasterTypes.h"

namespace platform::raster {

enum class QuadKind {
    General,         // the reference path draws it
    CoversNothing,   // a proper rectangle whose pixels all lie outside the scissor
    TexelRows,       // 1:1 texel-aligned copy, target rows read texel rows (identity, 180, mirrors)
    TexelColumns,    // 1:1 texel-aligned copy, target rows read texel columns (90, 270)
    ScaledBilinear,  // axis-aligned, any positive scale, linear filter, clamped
};

// How the sampled colour reaches the target.
enum class OutputMode {
    Replace,     // no blending, all channels written
    SourceOver,  // colour SRC_ALPHA / INV_SRC_ALPHA / ADD, alpha ONE / ZERO / ADD, all channels
};

// What a fast path needs to draw one quad.
struct QuadPlan {
    QuadKind kind = QuadKind::General;
    OutputMode output = OutputMode::Replace;
    PixelRect dest;  // covered pixels, already cut to the scissor

    // Texel copies: target pixel (dest.x0 + a, dest.y0 + b) receives texel
    // (texelX + a * stepXU + b * stepYU, texelY + a * stepXV + b * stepYV).
    // Every texel read lies inside the texture.
    int32_t texelX = 0;
    int32_t texelY = 0;
    int32_t stepXU = 0;
    int32_t stepXV = 0;
    int32_t stepYU = 0;
    int32_t stepYV = 0;

    // ScaledBilinear: the texel-space coordinate at the centre of pixel column
    // i is uScale * (i + 0.5) + uOffset, at the centre of row j
    // vScale * (j + 0.5) + vOffset (texel centres at k + 0.5).
    double uScale = 0.0;
    double uOffset = 0.0;
    double vScale = 0.0;
    double vOffset = 0.0;
};

// The draw-wide conditions of every fast path: a single-sample pixel stage
// with the identity result swizzle, a non-empty texture in the target's pixel
// layout, and an output merger that is either Replace or SourceOver. False
// means the whole draw takes the reference path.
bool AnalyseDrawState(const DrawCall& call, OutputMode& mode);

// Analyses the two triangles that start at vertex `firstVertex` (which must
// have six vertices from there on) of a draw that passed AnalyseDrawState.
QuadPlan AnalyseQuad(const DrawCall& call, uint32_t firstVertex, OutputMode mode);

}  // namespace platform::raster
