// Arithmetic around the sample, with the texture and sampler on other
// registers and a swizzled address.
Texture2D picture : register(t3);
SamplerState pick : register(s2);

float4 Main(float4 pos : SV_POSITION, float2 uv : TEXCOORD) : SV_Target
{
    float4 texel = picture.Sample(pick, uv.yx * 0.5);
    float4 a = texel * float4(1, 1, 1, 0.5) + float4(0, 0, 0.25, 0);
    float4 b = float4(uv, uv.yx) / 3;
    return saturate(a * b + dot(a, b) * float4(uv, uv.yx)) + dot(uv, a.xy);
}
