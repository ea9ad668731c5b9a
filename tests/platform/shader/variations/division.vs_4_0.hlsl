// Constructors, negation, division and compound assignment at shader model 4.0.
struct VIn { float4 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct VOut { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD0; };

VOut Main(VIn input)
{
    VOut o = (VOut)0;
    o.Pos = float4(input.Pos.xy, 0, 1);
    o.Pos.xy /= input.Pos.w;
    o.Tex = -input.Tex * float2(2, 4);
    o.Tex += 1;
    return o;
}
