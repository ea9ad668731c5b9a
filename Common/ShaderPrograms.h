// The compiled quad shaders and the one input layout that goes with them.
#pragma once

#include <d3d11.h>

#include "PixelShader.h"
#include "vertexShader.h"

// Matches TQUAD_VERTEX: three position floats, then two texture floats at 12.
const D3D11_INPUT_ELEMENT_DESC QUAD_INPUT_LAYOUT[2] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
};
