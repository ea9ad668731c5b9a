#include "DeviceControl.h"

#include "Device.h"
#include "DeviceRegistry.h"

namespace platform::d3d11 {

bool RemoveDevice(ID3D11Device* device, HRESULT reason) {
    Device* ours = Device::FromUnknown(device);
    if (ours == nullptr) return false;
    ours->Remove(reason);
    return true;
}

void RemoveAllDevices(HRESULT reason) {
    DeviceRegistry::Instance().ForEach([reason](Device& device) { device.Remove(reason); });
}

}  // namespace platform::d3d11
