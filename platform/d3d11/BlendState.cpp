#include "BlendState.h"
#include "com/RawValue.h"

namespace platform::d3d11 {

using Microsoft::WRL::ComPtr;

namespace {

bool ValidBlend(uint32_t blend, bool forAlpha) {
    switch (blend) {
        case D3D11_BLEND_ZERO:
        case D3D11_BLEND_ONE:
        case D3D11_BLEND_SRC_ALPHA:
        case D3D11_BLEND_INV_SRC_ALPHA:
        case D3D11_BLEND_DEST_ALPHA:
        case D3D11_BLEND_INV_DEST_ALPHA:
        case D3D11_BLEND_SRC_ALPHA_SAT:
        case D3D11_BLEND_BLEND_FACTOR:
        case D3D11_BLEND_INV_BLEND_FACTOR: return true;
        // Colour factors have no meaning in the alpha equation.
        case D3D11_BLEND_SRC_COLOR:
        case D3D11_BLEND_INV_SRC_COLOR:
        case D3D11_BLEND_DEST_COLOR:
        case D3D11_BLEND_INV_DEST_COLOR: return !forAlpha;
    }
    return false;
}

bool ValidOp(uint32_t op) { return op >= D3D11_BLEND_OP_ADD && op <= D3D11_BLEND_OP_MAX; }

bool ValidTarget(const D3D11_RENDER_TARGET_BLEND_DESC& target) {
    if (target.RenderTargetWriteMask > D3D11_COLOR_WRITE_ENABLE_ALL) return false;
    // The equation is only looked at where blending is on; disabled entries
    // may be left zero.
    if (!target.BlendEnable) return true;
    return ValidBlend(com::RawValue(target.SrcBlend), false) && ValidBlend(com::RawValue(target.DestBlend), false) &&
           ValidOp(com::RawValue(target.BlendOp)) && ValidBlend(com::RawValue(target.SrcBlendAlpha), true) &&
           ValidBlend(com::RawValue(target.DestBlendAlpha), true) && ValidOp(com::RawValue(target.BlendOpAlpha));
}

}  // namespace

HRESULT BlendState::Validate(const D3D11_BLEND_DESC* desc) {
    if (desc == nullptr) return E_INVALIDARG;
    // Without independent blending only the first entry counts.
    const int used = desc->IndependentBlendEnable ? 8 : 1;
    for (int i = 0; i < used; ++i) {
        if (!ValidTarget(desc->RenderTarget[i])) return E_INVALIDARG;
    }
    return S_OK;
}

ComPtr<BlendState> BlendState::Create(Device& device, const D3D11_BLEND_DESC& desc) {
    ComPtr<BlendState> state;
    state.Attach(new BlendState(device, desc));
    return state;
}

void BlendState::GetDesc(D3D11_BLEND_DESC* pDesc) {
    if (pDesc != nullptr) *pDesc = desc_;
}

D3D11_RENDER_TARGET_BLEND_DESC BlendState::DefaultTarget() {
    return D3D11_RENDER_TARGET_BLEND_DESC{FALSE,
                                          D3D11_BLEND_ONE,
                                          D3D11_BLEND_ZERO,
                                          D3D11_BLEND_OP_ADD,
                                          D3D11_BLEND_ONE,
                                          D3D11_BLEND_ZERO,
                                          D3D11_BLEND_OP_ADD,
                                          D3D11_COLOR_WRITE_ENABLE_ALL};
}

}  // namespace platform::d3d11
