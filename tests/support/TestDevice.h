// Devices for tests and the surfaces they share: a hardware device on the
// installed host, the handle of a shareable surface, and a surface opened by
// handle on another device with its keyed mutex, as the engine's capture and
// presentation sides pass theirs. Each expects success: a failure is a test
// failure, with empty results.
#pragma once

#include <d3d11.h>
#include <dxgi1_2.h>
#include <gtest/gtest.h>
#include <wrl/client.h>

namespace test_support {

using Microsoft::WRL::ComPtr;

// With the default feature levels; also its immediate context when asked.
inline ComPtr<ID3D11Device> CreateDevice(ComPtr<ID3D11DeviceContext>* context = nullptr) {
    ComPtr<ID3D11Device> device;
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                device.GetAddressOf(), nullptr, context ? context->ReleaseAndGetAddressOf() : nullptr),
              S_OK);
    return device;
}

// What another device opens `surface` by; null when it has none.
inline HANDLE SharedHandleOf(ID3D11Texture2D* surface) {
    ComPtr<IDXGIResource> resource;
    EXPECT_EQ(surface->QueryInterface(IID_PPV_ARGS(resource.GetAddressOf())), S_OK);
    HANDLE handle = nullptr;
    if (resource) {
        EXPECT_EQ(resource->GetSharedHandle(&handle), S_OK);
    }
    return handle;
}

struct OpenedSurface {
    ComPtr<ID3D11Texture2D> texture;
    ComPtr<IDXGIKeyedMutex> keyedMutex;
};

inline OpenedSurface OpenSharedSurface(ID3D11Device* device, HANDLE handle) {
    OpenedSurface opened;
    EXPECT_EQ(device->OpenSharedResource(handle, IID_PPV_ARGS(opened.texture.GetAddressOf())), S_OK);
    if (opened.texture) {
        EXPECT_EQ(opened.texture.As(&opened.keyedMutex), S_OK);
    }
    return opened;
}

}  // namespace test_support
