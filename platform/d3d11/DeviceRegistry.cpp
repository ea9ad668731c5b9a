#include "DeviceRegistry.h"

#include <algorithm>

namespace platform::d3d11 {

DeviceRegistry& DeviceRegistry::Instance() {
    // Never destroyed: devices may outlive the statics of the process.
    static DeviceRegistry* const registry = new DeviceRegistry;
    return *registry;
}

void DeviceRegistry::Add(Device& device) {
    std::lock_guard lock(mutex_);
    devices_.push_back(&device);
}

void DeviceRegistry::Remove(Device& device) {
    std::lock_guard lock(mutex_);
    devices_.erase(std::remove(devices_.begin(), devices_.end(), &device), devices_.end());
}

void DeviceRegistry::ForEach(const std::function<void(Device&)>& visit) {
    std::lock_guard lock(mutex_);
    for (Device* device : devices_) visit(*device);
}

}  // namespace platform::d3d11
