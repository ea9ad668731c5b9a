// D3D11CreateDevice: every driver type that makes a device here makes the
// same software device.
#include <array>
#include <string>

#include <d3d11.h>

#include "Device.h"
#include "ImmediateContext.h"
#include "com/HresultGuard.h"
#include "com/PlatformAdapter.h"
#include "com/PlannedFailure.h"
#include "com/RawValue.h"

namespace {

using Microsoft::WRL::ComPtr;
using platform::d3d11::Device;

constexpr std::array kDefaultLevels{D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                    D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1};

bool IsKnownLevel(uint32_t level) {
    switch (level) {
        case D3D_FEATURE_LEVEL_9_1:
        case D3D_FEATURE_LEVEL_9_2:
        case D3D_FEATURE_LEVEL_9_3:
        case D3D_FEATURE_LEVEL_10_0:
        case D3D_FEATURE_LEVEL_10_1:
        case D3D_FEATURE_LEVEL_11_0:
        case D3D_FEATURE_LEVEL_11_1: return true;
    }
    return false;
}

// 11_1 is a level of the Direct3D 11.1 runtime, which this device is not.
bool IsSupportedLevel(uint32_t level) { return IsKnownLevel(level) && level <= D3D_FEATURE_LEVEL_11_0; }

const char* DriverTypeName(D3D_DRIVER_TYPE type) {
    switch (type) {
        case D3D_DRIVER_TYPE_HARDWARE: return "HARDWARE";
        case D3D_DRIVER_TYPE_WARP: return "WARP";
        case D3D_DRIVER_TYPE_REFERENCE: return "REFERENCE";
        default: return "UNKNOWN";
    }
}

// The first requested level this device supports; E_INVALIDARG for a
// malformed request, DXGI_ERROR_UNSUPPORTED when none is supported.
HRESULT ChooseLevel(const D3D_FEATURE_LEVEL* levels, UINT count, D3D_FEATURE_LEVEL& chosen) {
    if (levels == nullptr) {
        levels = kDefaultLevels.data();
        count = static_cast<UINT>(kDefaultLevels.size());
    } else if (count == 0) {
        return E_INVALIDARG;
    }
    bool found = false;
    for (UINT i = 0; i < count; ++i) {
        const uint32_t level = platform::com::RawValue(levels[i]);
        if (!IsKnownLevel(level)) return E_INVALIDARG;
        if (!found && IsSupportedLevel(level)) {
            chosen = levels[i];
            found = true;
        }
    }
    return found ? S_OK : DXGI_ERROR_UNSUPPORTED;
}

}  // namespace

extern "C" HRESULT WINAPI D3D11CreateDevice(IDXGIAdapter* pAdapter, D3D_DRIVER_TYPE DriverType, HMODULE Software,
                                            UINT, const D3D_FEATURE_LEVEL* pFeatureLevels, UINT FeatureLevels,
                                            UINT SDKVersion, ID3D11Device** ppDevice,
                                            D3D_FEATURE_LEVEL* pFeatureLevel,
                                            ID3D11DeviceContext** ppImmediateContext) {
    return platform::com::GuardHr([&]() -> HRESULT {
        if (ppDevice != nullptr) *ppDevice = nullptr;
        if (ppImmediateContext != nullptr) *ppImmediateContext = nullptr;
        if (SDKVersion != D3D11_SDK_VERSION) return E_INVALIDARG;

        // An adapter comes with driver type UNKNOWN; without one the driver
        // type picks the device.
        ComPtr<IDXGIAdapter> adapter;
        if (pAdapter != nullptr) {
            ComPtr<IPlatformDxgiAdapter> ours;
            if (DriverType != D3D_DRIVER_TYPE_UNKNOWN || FAILED(pAdapter->QueryInterface(ours.GetAddressOf()))) {
                return E_INVALIDARG;
            }
            adapter = pAdapter;
        } else if (DriverType != D3D_DRIVER_TYPE_HARDWARE && DriverType != D3D_DRIVER_TYPE_WARP &&
                   DriverType != D3D_DRIVER_TYPE_REFERENCE) {
            return E_INVALIDARG;
        }
        if (Software != nullptr) return E_INVALIDARG;

        D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
        HRESULT hr = ChooseLevel(pFeatureLevels, FeatureLevels, level);
        if (FAILED(hr)) return hr;

        if (platform::com::PlannedFailure("D3D11CreateDevice", hr)) return hr;
        if (platform::com::PlannedFailure(std::string("D3D11CreateDevice/") + DriverTypeName(DriverType), hr)) {
            return hr;
        }
        if (pFeatureLevel != nullptr) *pFeatureLevel = level;
        // A call that asks for nothing only checks its arguments.
        if (ppDevice == nullptr && ppImmediateContext == nullptr) return S_FALSE;

        if (adapter == nullptr) {
            ComPtr<IDXGIFactory1> factory;
            if (FAILED(hr = CreateDXGIFactory1(__uuidof(IDXGIFactory1),
                                               reinterpret_cast<void**>(factory.GetAddressOf())))) {
                return hr;
            }
            ComPtr<IDXGIAdapter> first;
            if (FAILED(hr = factory->EnumAdapters(0, first.GetAddressOf()))) return hr;
            adapter = first;
        }
        ComPtr<Device> device = Device::Create(adapter, level);
        if (ppImmediateContext != nullptr) device->GetImmediateContext(ppImmediateContext);
        if (ppDevice != nullptr) *ppDevice = device.Detach();
        return S_OK;
    });
}
