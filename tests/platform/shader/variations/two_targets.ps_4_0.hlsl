// Two textures, two render targets and the pixel position, at shader model 4.0.
Texture2D first : register(t0);
Texture2D second : register(t1);
SamplerState s : register(s0);

struct POut { float4 Colour : SV_Target0; float4 Other : SV_Target1; };

POut Main(float4 pos : SV_POSITION, float2 uv : TEXCOORD)
{
    POut o;
    o.Colour = first.Sample(s, uv) + second.Sample(s, uv.yx);
    o.Other = float4(pos.xy, 1, 1) - first.Sample(s, uv).bgra;
    return o;
}
