#include "Buffer.h"

#include <cstring>

#include "MapRules.h"
#include "com/RawValue.h"

namespace platform::d3d11 {

using Microsoft::WRL::ComPtr;

namespace {

// The largest resource the runtime allows (128 MiB).
constexpr UINT kMaxBufferBytes = 128u << 20;
constexpr UINT kBufferBindBits = D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_INDEX_BUFFER | D3D11_BIND_CONSTANT_BUFFER |
                                 D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_STREAM_OUTPUT |
                                 D3D11_BIND_UNORDERED_ACCESS;

bool ValidUsage(const D3D11_BUFFER_DESC& desc, bool hasInitialData) {
    switch (com::RawValue(desc.Usage)) {
        case D3D11_USAGE_DEFAULT: return desc.CPUAccessFlags == 0;
        case D3D11_USAGE_IMMUTABLE:
            return desc.CPUAccessFlags == 0 && hasInitialData &&
                   (desc.BindFlags & (D3D11_BIND_STREAM_OUTPUT | D3D11_BIND_UNORDERED_ACCESS)) == 0;
        case D3D11_USAGE_DYNAMIC:
            return desc.CPUAccessFlags == D3D11_CPU_ACCESS_WRITE && desc.BindFlags != 0 &&
                   (desc.BindFlags & (D3D11_BIND_STREAM_OUTPUT | D3D11_BIND_UNORDERED_ACCESS)) == 0;
        case D3D11_USAGE_STAGING:
            return desc.BindFlags == 0 && desc.CPUAccessFlags != 0 &&
                   (desc.CPUAccessFlags & ~(D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE)) == 0;
    }
    return false;
}

}  // namespace

HRESULT Buffer::Validate(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData) {
    if (desc == nullptr || desc->ByteWidth == 0 || desc->ByteWidth > kMaxBufferBytes) return E_INVALIDARG;
    if ((desc->BindFlags & ~kBufferBindBits) != 0 || desc->MiscFlags != 0) return E_INVALIDARG;
    if (!ValidUsage(*desc, initialData != nullptr)) return E_INVALIDARG;
    if ((desc->BindFlags & D3D11_BIND_CONSTANT_BUFFER) != 0 &&
        (desc->BindFlags != D3D11_BIND_CONSTANT_BUFFER || desc->ByteWidth % 16 != 0 || desc->ByteWidth > 65536)) {
        return E_INVALIDARG;
    }
    if (initialData != nullptr && initialData->pSysMem == nullptr) return E_INVALIDARG;
    return S_OK;
}

Buffer::Buffer(Device& device, const D3D11_BUFFER_DESC& desc)
    : DeviceChild(device), desc_(desc), bytes_(desc.ByteWidth) {}

ComPtr<Buffer> Buffer::Create(Device& device, const D3D11_BUFFER_DESC& desc,
                              const D3D11_SUBRESOURCE_DATA* initialData) {
    ComPtr<Buffer> buffer;
    buffer.Attach(new Buffer(device, desc));
    if (initialData != nullptr) std::memcpy(buffer->Bytes(), initialData->pSysMem, desc.ByteWidth);
    return buffer;
}

void Buffer::GetType(D3D11_RESOURCE_DIMENSION* pResourceDimension) {
    if (pResourceDimension != nullptr) *pResourceDimension = D3D11_RESOURCE_DIMENSION_BUFFER;
}

void Buffer::GetDesc(D3D11_BUFFER_DESC* pDesc) {
    if (pDesc != nullptr) *pDesc = desc_;
}

HRESULT Buffer::BeginMap(D3D11_MAP type) {
    if (!MapAllowed(desc_.Usage, desc_.CPUAccessFlags, type, true)) return E_INVALIDARG;
    if (mapped_.exchange(true, std::memory_order_acq_rel)) return DXGI_ERROR_INVALID_CALL;
    return S_OK;
}

bool Buffer::EndMap() { return mapped_.exchange(false, std::memory_order_acq_rel); }

}  // namespace platform::d3d11
