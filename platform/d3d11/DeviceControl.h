// Test control over devices, beside the Direct3D 11 API: lose one device or
// all of them, as a driver reset or a removed adapter does; keep a device's
// immediate context busy, as a call in progress on another thread does.
//
// After removal GetDeviceRemovedReason returns the reason; create calls,
// Map, Present and the keyed mutex fail with DXGI_ERROR_DEVICE_REMOVED;
// draws, copies and clears do nothing; a keyed mutex the device held is
// abandoned (the next acquirer gets WAIT_ABANDONED).
#pragma once

#include <d3d11.h>

namespace platform::d3d11 {

// `reason`: DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_RESET,
// DXGI_ERROR_DEVICE_HUNG, DXGI_ERROR_DRIVER_INTERNAL_ERROR, E_OUTOFMEMORY, ...
// (a failure code; S_OK changes nothing). The first reason sticks. False when
// `device` is not one of ours.
bool RemoveDevice(ID3D11Device* device, HRESULT reason);
void RemoveAllDevices(HRESULT reason);

class ContextUseCheck;

// While it lives, the calling thread counts as inside `device`'s immediate
// context (nothing happens for a foreign device): a context call from another
// thread meanwhile ends the process with a diagnostic.
class ContextInUse {
public:
    explicit ContextInUse(ID3D11Device* device);
    ~ContextInUse();
    ContextInUse(const ContextInUse&) = delete;
    ContextInUse& operator=(const ContextInUse&) = delete;

private:
    ContextUseCheck* check_ = nullptr;
};

}  // namespace platform::d3d11
