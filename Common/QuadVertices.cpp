#include "QuadVertices.h"

namespace {

// Texture (u, v) per quad corner: two triangles, bottom-left, top-left,
// bottom-right, bottom-right, top-left, top-right.
constexpr TFLOAT2 QUAD_TEXCOORDS[QUAD_VERTEX_COUNT] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f},
                                                       {1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};

}  // namespace

void FillQuad(TQUAD_VERTEX (&Vertices)[QUAD_VERTEX_COUNT], float Left, float Top, float Right, float Bottom) {
    const float X[QUAD_VERTEX_COUNT] = {Left, Left, Right, Right, Left, Right};
    const float Y[QUAD_VERTEX_COUNT] = {Bottom, Top, Bottom, Bottom, Top, Top};
    for (UINT Index = 0; Index < QUAD_VERTEX_COUNT; ++Index) {
        Vertices[Index].Pos = Float3(X[Index], Y[Index], 0.0f);
        Vertices[Index].Tex = QUAD_TEXCOORDS[Index];
    }
}

D3D11_BUFFER_DESC QuadBufferDesc() {
    D3D11_BUFFER_DESC Desc{};
    Desc.ByteWidth = sizeof(TQUAD_VERTEX) * QUAD_VERTEX_COUNT;
    Desc.Usage = D3D11_USAGE_DEFAULT;
    Desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    return Desc;
}
