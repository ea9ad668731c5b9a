#include "DeviceControl.h"

#include <algorithm>
#include <vector>

#include "Device.h"
#include "DeviceRegistry.h"
#include "ImmediateContext.h"

namespace platform::d3d11 {

bool RemoveDevice(ID3D11Device* device, HRESULT reason) {
    Device* ours = Device::FromUnknown(device);
    if (ours == nullptr) return false;
    ours->Remove(reason);
    return true;
}

void RemoveAllDevices(HRESULT reason) {
    // All devices are lost before any keyed mutex is abandoned, so a waiter
    // whose own device goes too ends with DXGI_ERROR_DEVICE_REMOVED instead of
    // taking the mutex its holder lost a moment earlier.
    std::vector<Device*> removed;
    DeviceRegistry::Instance().ForEach([&](Device& device) {
        if (device.MarkRemoved(reason)) removed.push_back(&device);
    });
    DeviceRegistry::Instance().ForEach([&](Device& device) {
        if (std::find(removed.begin(), removed.end(), &device) != removed.end()) device.ReleaseKeyedMutexes();
    });
}

ContextInUse::ContextInUse(ID3D11Device* device) {
    if (Device* ours = Device::FromUnknown(device)) {
        check_ = &ours->Context().UseCheck();
        check_->Enter();
    }
}

ContextInUse::~ContextInUse() {
    if (check_ != nullptr) check_->Leave();
}

}  // namespace platform::d3d11
