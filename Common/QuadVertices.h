// The six vertices of a textured rectangle, as the frame and the pointer are
// drawn: two triangles of TQUAD_VERTEX in a triangle list.
#pragma once

#include "commonTypes.h"

constexpr UINT QUAD_VERTEX_COUNT = 6;
constexpr UINT QUAD_VERTEX_STRIDE = sizeof(TQUAD_VERTEX);

// Corners in normalised device coordinates (y upwards); the whole texture is
// mapped onto them, its top-left texel at (Left, Top).
void FillQuad(TQUAD_VERTEX (&Vertices)[QUAD_VERTEX_COUNT], float Left, float Top, float Right, float Bottom);

// The clip-space coordinate of a surface position given as its distance from
// `Half`, the surface's extent halved in integers (an odd extent drops the
// remainder), as quads on the surface are placed. A surface one pixel wide
// or high has no integer half: its exact half, 0.5, puts the quad on its one
// pixel instead of dividing by nothing.
inline double ClipFromHalf(double FromHalf, INT Half) { return Half != 0 ? FromHalf / Half : 2.0 * FromHalf - 1.0; }

// A vertex buffer that holds one quad, filled at creation.
D3D11_BUFFER_DESC QuadBufferDesc();
