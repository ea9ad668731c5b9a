// Copies one texel of the bound texture, filtered by the bound sampler.

Texture2D tx : register(t0);
SamplerState samLinear : register(s0);

struct PS_INPUT
{
    float4 Pos : SV_POSITION;
    float2 Tex : TEXCOORD;
};

float4 PS(PS_INPUT input) : SV_Target
{
    return tx.Sample(samLinear, input.Tex);
}
