// A pixel shader the rasterizer cannot run by itself: it reorders the
// sampled channels, so every pixel goes through the interpreter.
Texture2D tx : register(t0);
SamplerState samLinear : register(s0);

struct PS_INPUT
{
    float4 Pos : SV_POSITION;
    float2 Tex : TEXCOORD;
};

float4 PS(PS_INPUT input) : SV_Target
{
    float4 colour = tx.Sample(samLinear, input.Tex);
    return colour.bgra;
}
