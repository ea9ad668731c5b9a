// A 2D texture; it also answers as the DXGI resource, surface and (for
// keyed-mutex textures only) keyed mutex of its storage.
#pragma once

#include <atomic>
#include <memory>

#include <d3d11.h>
#include <dxgi.h>
#include <wrl/client.h>

#include "DeviceChild.h"
#include "TextureSurface.h"

namespace platform::d3d11 {

class Texture2D final
    : public DeviceChild<ID3D11Texture2D, IDXGIResource, IDXGIKeyedMutex, IDXGISurface> {
public:
    // The checks of CreateTexture2D, as the real runtime makes them.
    static HRESULT Validate(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            D3D_FEATURE_LEVEL featureLevel);
    // With valid arguments only; throws std::bad_alloc.
    static Microsoft::WRL::ComPtr<Texture2D> Create(Device& device, const D3D11_TEXTURE2D_DESC& desc,
                                                    const D3D11_SUBRESOURCE_DATA* initialData);
    // Another object on `device` for an existing (shared) surface.
    static Microsoft::WRL::ComPtr<Texture2D> Open(Device& device, std::shared_ptr<TextureSurface> surface);

    // ID3D11Resource, ID3D11Texture2D
    void STDMETHODCALLTYPE GetType(D3D11_RESOURCE_DIMENSION* pResourceDimension) override;
    void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* pDesc) override;

    // IDXGIObject, IDXGIDeviceSubObject
    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** ppParent) override;
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** ppDevice) override;
    using DeviceChild::GetDevice;

    // IDXGIResource
    HRESULT STDMETHODCALLTYPE GetSharedHandle(HANDLE* pSharedHandle) override;

    // IDXGIKeyedMutex
    HRESULT STDMETHODCALLTYPE AcquireSync(UINT64 Key, DWORD dwMilliseconds) override;
    HRESULT STDMETHODCALLTYPE ReleaseSync(UINT64 Key) override;

    // IDXGISurface
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_SURFACE_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE Map(DXGI_MAPPED_RECT* pLockedRect, UINT MapFlags) override;
    HRESULT STDMETHODCALLTYPE Unmap() override;

    TextureSurface& Surface() const { return *surface_; }
    const std::shared_ptr<TextureSurface>& SharedSurface() const { return surface_; }
    // A swap chain's back buffer moves between storages of the same
    // description; its views and the context's bindings follow, since they
    // reach the pixels through the texture. Only the thread that draws into
    // it may do this.
    void Retarget(std::shared_ptr<TextureSurface> surface) { surface_ = std::move(surface); }

    // The mapping shared by ID3D11DeviceContext::Map and IDXGISurface::Map:
    // E_INVALIDARG when the usage and CPU access do not allow `type`,
    // DXGI_ERROR_INVALID_CALL when already mapped. EndMap: false when not mapped.
    HRESULT BeginMap(D3D11_MAP type);
    bool EndMap();

private:
    Texture2D(Device& device, std::shared_ptr<TextureSurface> surface);
    ~Texture2D() override;

    bool Exposes(REFIID implemented) const override;
    // A keyed-mutex call on a lost device: ends this texture's hold, if any.
    HRESULT EndLostHold(KeyedMutex& mutex);

    std::shared_ptr<TextureSurface> surface_;
    std::atomic<bool> mapped_{false};
    bool mappedForWrite_ = false;  // set by the BeginMap that won mapped_
};

}  // namespace platform::d3d11
