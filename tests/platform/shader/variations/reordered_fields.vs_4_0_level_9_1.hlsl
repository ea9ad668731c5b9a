// Texture coordinate first, so the registers differ from the embedded program's.
struct VIn { float2 uv : TEXCOORD; float4 p : POSITION; };
struct VOut { float2 uv : TEXCOORD; float4 p : SV_POSITION; };

VOut Main(VIn v) { return v; }
