// Leaves every vertex where it was, by way of division, a two-lane dot
// product and saturation, so that a draw through it still copies the texture
// texel for texel.
struct VIn { float4 Pos : POSITION; float2 Tex : TEXCOORD; };
struct VOut { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD; };

VOut Main(VIn input)
{
    VOut o;
    float4 doubled = input.Pos * 2.0 + float4(0, 0, 0, 0);
    o.Pos = doubled / 2;
    float scale = dot(input.Tex, input.Tex) + 1;
    o.Tex = saturate(max(min(input.Tex, 1), 0)) * scale / scale;
    return o;
}
