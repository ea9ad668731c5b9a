// Every arithmetic instruction the compiler writes for a vertex program.
struct VIn { float4 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct VOut { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD0; float4 Extra : TEXCOORD1; };

VOut Main(VIn input)
{
    VOut o;
    o.Pos = input.Pos * 2.0 + float4(1, 0, 0, 0);
    o.Tex = max(min(input.Tex.yx - 0.5, 0.5), -0.5);
    o.Extra = float4(saturate(input.Pos.xyz), dot(input.Pos, input.Pos));
    o.Extra.xy += float2(dot(input.Tex, input.Tex), dot(input.Pos.xyz, input.Pos.xyz));
    o.Extra.zw /= 2;
    return o;
}
