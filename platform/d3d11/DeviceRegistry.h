// The live devices of the process, so that a test can remove all of them.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace platform::d3d11 {

class Device;

class DeviceRegistry {
public:
    static DeviceRegistry& Instance();

    void Add(Device& device);
    void Remove(Device& device);
    // Runs `visit` for every live device with the registry locked: a device
    // being destroyed waits in Remove, so it stays valid meanwhile.
    void ForEach(const std::function<void(Device&)>& visit);

private:
    std::mutex mutex_;
    std::vector<Device*> devices_;
};

}  // namespace platform::d3d11
