// Base of the objects a device creates: each holds its device while the
// application holds it (see ChildComObject) and releases the device last.
#pragma once

#include <d3d11.h>

#include "Device.h"
#include "com/ChildComObject.h"

namespace platform::d3d11 {

template <class... Interfaces>
class DeviceChild : public com::ChildComObject<Interfaces...> {
public:
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** ppDevice) final {
        if (ppDevice == nullptr) return;
        device_->AddRef();
        *ppDevice = device_;
    }

    Device& OwnerDevice() const { return *device_; }

protected:
    explicit DeviceChild(Device& device) : device_(&device) { device_->AddRef(); }

    void OnPublicPhaseBegins() override { device_->AddRef(); }
    void OnPublicPhaseEnds() override { device_->Release(); }

private:
    Device* const device_;
};

}  // namespace platform::d3d11
