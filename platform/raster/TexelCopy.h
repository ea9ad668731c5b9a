// 1:1 texel-aligned copies: a quad whose pixel centres land on texel centres
// reads exactly one texel per pixel, so drawing it is a copy of pixels in one
// of the eight orientations of a signed permutation.
#pragma once

#include "raster/FastPaths.h"

namespace platform::raster {

// QuadKind::TexelRows: target rows read texel rows, forwards (row copies)
// or backwards (mirrored, or the 180-degree turn).
void DrawTexelRows(const DrawCall& call, const QuadPlan& plan, FastPathScratch& scratch);

// QuadKind::TexelColumns: target rows read texel columns (the 90- and
// 270-degree turns), by transposed blocks (TransposedStrip).
void DrawTexelColumns(const DrawCall& call, const QuadPlan& plan, FastPathScratch& scratch);

// One row of `pixels` 4-byte pixels, `alphaFill` ORed into each (filling in
// the alpha of a texture that does not store it). No overlap.
void CopyPixelRow(const uint8_t* from, uint8_t* to, uint32_t pixels, uint32_t alphaFill);

}  // namespace platform::raster
