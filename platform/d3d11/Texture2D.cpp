#include "Texture2D.h"

#include <algorithm>
#include <cstring>

#include "Formats.h"
#include "ImmediateContext.h"
#include "MapRules.h"
#include "com/PlannedFailure.h"
#include "seam/Host.h"
#include "com/RawValue.h"

namespace platform::d3d11 {

using Microsoft::WRL::ComPtr;

namespace {

uint32_t MaxTextureDimension(D3D_FEATURE_LEVEL level) {
    if (level >= D3D_FEATURE_LEVEL_11_0) return D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION;
    if (level >= D3D_FEATURE_LEVEL_10_0) return 8192;
    if (level >= D3D_FEATURE_LEVEL_9_3) return 4096;
    return 2048;
}

// The context map type that DXGI map flags stand for; 0 for none.
D3D11_MAP MapTypeOf(UINT flags) {
    switch (flags) {
        case DXGI_MAP_READ: return D3D11_MAP_READ;
        case DXGI_MAP_WRITE: return D3D11_MAP_WRITE;
        case DXGI_MAP_READ | DXGI_MAP_WRITE: return D3D11_MAP_READ_WRITE;
        case DXGI_MAP_WRITE | DXGI_MAP_DISCARD: return D3D11_MAP_WRITE_DISCARD;
        default: return D3D11_MAP{};
    }
}

constexpr UINT kCpuAccessBits = D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
constexpr UINT kSharedBits = D3D11_RESOURCE_MISC_SHARED | D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX;

bool ValidBindFlags(const D3D11_TEXTURE2D_DESC& desc, D3D_FEATURE_LEVEL level) {
    UINT allowed = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    // Typed unordered access to this format only from feature level 11_0 on.
    if (desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM && level >= D3D_FEATURE_LEVEL_11_0) {
        allowed |= D3D11_BIND_UNORDERED_ACCESS;
    }
    return (desc.BindFlags & ~allowed) == 0;
}

bool ValidUsage(const D3D11_TEXTURE2D_DESC& desc, bool hasInitialData) {
    switch (com::RawValue(desc.Usage)) {
        case D3D11_USAGE_DEFAULT: return desc.CPUAccessFlags == 0;
        case D3D11_USAGE_IMMUTABLE:
            return desc.CPUAccessFlags == 0 && hasInitialData &&
                   (desc.BindFlags & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS)) == 0;
        case D3D11_USAGE_DYNAMIC:
            return desc.CPUAccessFlags == D3D11_CPU_ACCESS_WRITE && desc.BindFlags == D3D11_BIND_SHADER_RESOURCE;
        case D3D11_USAGE_STAGING: return desc.BindFlags == 0 && desc.CPUAccessFlags != 0;
    }
    return false;
}

bool ValidMiscFlags(const D3D11_TEXTURE2D_DESC& desc) {
    constexpr UINT allowed = kSharedBits | D3D11_RESOURCE_MISC_GDI_COMPATIBLE;
    if ((desc.MiscFlags & ~allowed) != 0) return false;
    if ((desc.MiscFlags & kSharedBits) == kSharedBits) return false;
    if ((desc.MiscFlags & kSharedBits) != 0 && desc.Usage != D3D11_USAGE_DEFAULT) return false;
    if ((desc.MiscFlags & D3D11_RESOURCE_MISC_GDI_COMPATIBLE) != 0 &&
        (desc.Format != DXGI_FORMAT_B8G8R8A8_UNORM || (desc.BindFlags & D3D11_BIND_RENDER_TARGET) == 0)) {
        return false;
    }
    return true;
}

}  // namespace

HRESULT Texture2D::Validate(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            D3D_FEATURE_LEVEL featureLevel) {
    if (desc == nullptr) return E_INVALIDARG;
    const uint32_t maxDimension = MaxTextureDimension(featureLevel);
    if (desc->Width == 0 || desc->Height == 0 || desc->Width > maxDimension || desc->Height > maxDimension) {
        return E_INVALIDARG;
    }
    // One mip level and one array slice: all this system creates.
    if (desc->MipLevels != 1 || desc->ArraySize != 1) return E_INVALIDARG;
    if (!IsTextureFormat(desc->Format)) return E_INVALIDARG;
    if (desc->SampleDesc.Count != 1 || desc->SampleDesc.Quality != 0) return E_INVALIDARG;
    if ((desc->CPUAccessFlags & ~kCpuAccessBits) != 0) return E_INVALIDARG;
    if (!ValidBindFlags(*desc, featureLevel) || !ValidUsage(*desc, initialData != nullptr) || !ValidMiscFlags(*desc)) {
        return E_INVALIDARG;
    }
    if (initialData != nullptr &&
        (initialData->pSysMem == nullptr || initialData->SysMemPitch < desc->Width * kTexelBytes)) {
        return E_INVALIDARG;
    }
    return S_OK;
}

Texture2D::Texture2D(Device& device, std::shared_ptr<TextureSurface> surface)
    : DeviceChild(device), surface_(std::move(surface)) {}

Texture2D::~Texture2D() {
    // A holder that goes away abandons the mutex; the other openers hear of it.
    if (KeyedMutex* mutex = surface_->Mutex()) mutex->AbandonIfHeldBy(this);
}

ComPtr<Texture2D> Texture2D::Create(Device& device, const D3D11_TEXTURE2D_DESC& desc,
                                    const D3D11_SUBRESOURCE_DATA* initialData) {
    std::shared_ptr<TextureSurface> surface = TextureSurface::Create(desc);
    if (initialData != nullptr) {
        const auto* source = static_cast<const uint8_t*>(initialData->pSysMem);
        for (uint32_t y = 0; y < desc.Height; ++y) {
            std::memcpy(surface->Row(y), source + static_cast<size_t>(y) * initialData->SysMemPitch,
                        surface->RowBytes());
        }
    }
    return Open(device, std::move(surface));
}

ComPtr<Texture2D> Texture2D::Open(Device& device, std::shared_ptr<TextureSurface> surface) {
    ComPtr<Texture2D> texture;
    texture.Attach(new Texture2D(device, std::move(surface)));
    return texture;
}

bool Texture2D::Exposes(REFIID implemented) const {
    return implemented != __uuidof(IDXGIKeyedMutex) || surface_->Mutex() != nullptr;
}

void Texture2D::GetType(D3D11_RESOURCE_DIMENSION* pResourceDimension) {
    if (pResourceDimension != nullptr) *pResourceDimension = D3D11_RESOURCE_DIMENSION_TEXTURE2D;
}

void Texture2D::GetDesc(D3D11_TEXTURE2D_DESC* pDesc) {
    if (pDesc != nullptr) *pDesc = surface_->Desc();
}

HRESULT Texture2D::GetParent(REFIID riid, void** ppParent) {
    return com::GuardHr([&] { return OwnerDevice().QueryInterface(riid, ppParent); });
}

HRESULT Texture2D::GetDevice(REFIID riid, void** ppDevice) {
    return com::GuardHr([&] { return OwnerDevice().QueryInterface(riid, ppDevice); });
}

HRESULT Texture2D::GetSharedHandle(HANDLE* pSharedHandle) {
    return com::GuardHr([&] {
        if (pSharedHandle == nullptr) return E_INVALIDARG;
        *pSharedHandle = nullptr;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGIResource::GetSharedHandle", hr)) return hr;
        // A texture that was not created shared has no handle: say so instead
        // of handing out a null handle as a success.
        if (surface_->SharedHandle() == nullptr) return E_INVALIDARG;
        *pSharedHandle = surface_->SharedHandle();
        return S_OK;
    });
}

HRESULT Texture2D::AcquireSync(UINT64 Key, DWORD dwMilliseconds) {
    return com::GuardHr([&] {
        KeyedMutex* mutex = surface_->Mutex();
        if (mutex == nullptr) return DXGI_ERROR_INVALID_CALL;
        if (OwnerDevice().IsRemoved()) return EndLostHold(*mutex);
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGIKeyedMutex::AcquireSync", hr)) return hr;
        std::optional<std::chrono::nanoseconds> timeout;
        if (dwMilliseconds != INFINITE) timeout = CurrentHost().Clock().WaitDuration(dwMilliseconds);
        return mutex->Acquire(this, OwnerDevice().Id(), Key, timeout, OwnerDevice().RemovedState());
    });
}

HRESULT Texture2D::EndLostHold(KeyedMutex& mutex) {
    // The holder's own thread is done with the surface: the others may take it.
    mutex.AbandonIfHeldBy(this);
    return DXGI_ERROR_DEVICE_REMOVED;
}

HRESULT Texture2D::ReleaseSync(UINT64 Key) {
    return com::GuardHr([&] {
        KeyedMutex* mutex = surface_->Mutex();
        if (mutex == nullptr) return DXGI_ERROR_INVALID_CALL;
        if (OwnerDevice().IsRemoved()) return EndLostHold(*mutex);
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGIKeyedMutex::ReleaseSync", hr)) return hr;
        if (FAILED(hr = mutex->Release(this, Key))) return hr;
        // Handed over, the surface leaves this device's pipeline.
        OwnerDevice().Context().UnbindViewsOf(*this);
        return S_OK;
    });
}

HRESULT Texture2D::GetDesc(DXGI_SURFACE_DESC* pDesc) {
    if (pDesc == nullptr) return E_INVALIDARG;
    const D3D11_TEXTURE2D_DESC& desc = surface_->Desc();
    *pDesc = DXGI_SURFACE_DESC{desc.Width, desc.Height, desc.Format, desc.SampleDesc};
    return S_OK;
}

HRESULT Texture2D::Map(DXGI_MAPPED_RECT* pLockedRect, UINT MapFlags) {
    return com::GuardHr([&] {
        if (pLockedRect == nullptr) return E_INVALIDARG;
        *pLockedRect = DXGI_MAPPED_RECT{};
        if (MapTypeOf(MapFlags) == D3D11_MAP{}) return E_INVALIDARG;
        if (OwnerDevice().IsRemoved()) return DXGI_ERROR_DEVICE_REMOVED;
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGISurface::Map", hr)) return hr;
        hr = BeginMap(MapTypeOf(MapFlags));
        // A surface answers with DXGI's code for a call it cannot take.
        if (hr == E_INVALIDARG) return DXGI_ERROR_INVALID_CALL;
        if (FAILED(hr)) return hr;
        pLockedRect->Pitch = static_cast<INT>(surface_->RowPitch());
        pLockedRect->pBits = surface_->Pixels();
        return S_OK;
    });
}

HRESULT Texture2D::Unmap() {
    return com::GuardHr([&] {
        HRESULT hr = S_OK;
        if (com::PlannedFailure("IDXGISurface::Unmap", hr)) return hr;
        return EndMap() ? S_OK : DXGI_ERROR_INVALID_CALL;
    });
}

HRESULT Texture2D::BeginMap(D3D11_MAP type) {
    const D3D11_TEXTURE2D_DESC& desc = surface_->Desc();
    if (!MapAllowed(desc.Usage, desc.CPUAccessFlags, type, false)) return E_INVALIDARG;
    if (mapped_.exchange(true, std::memory_order_acq_rel)) return DXGI_ERROR_INVALID_CALL;
    mappedForWrite_ = type != D3D11_MAP_READ;
    return S_OK;
}

bool Texture2D::EndMap() {
    if (!mapped_.exchange(false, std::memory_order_acq_rel)) return false;
    // Logged once the writes are done, so a draw during the map sees them as pending.
    if (mappedForWrite_) surface_->Writes().RecordWhole();
    return true;
}

}  // namespace platform::d3d11
