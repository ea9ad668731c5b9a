// Base of the views on a 2D texture: the view keeps its texture alive, and
// holds it for the application (so a swap chain sees the back buffer as in
// use) only while the application holds the view.
#pragma once

#include <d3d11.h>

#include "DeviceChild.h"
#include "Texture2D.h"
#include "com/ChildComObject.h"

namespace platform::d3d11 {

template <class Interface>
class ViewOfTexture : public DeviceChild<Interface> {
public:
    void STDMETHODCALLTYPE GetResource(ID3D11Resource** ppResource) final {
        if (ppResource == nullptr) return;
        texture_->AddRef();
        *ppResource = texture_.Get();
    }

    Texture2D& Texture() const { return *texture_.Get(); }

protected:
    ViewOfTexture(Device& device, Texture2D& texture) : DeviceChild<Interface>(device), texture_(&texture) {
        texture_->AddRef();
    }

    void OnPublicPhaseBegins() override {
        DeviceChild<Interface>::OnPublicPhaseBegins();
        texture_->AddRef();
    }
    void OnPublicPhaseEnds() override {
        texture_->Release();
        DeviceChild<Interface>::OnPublicPhaseEnds();
    }

private:
    const com::InternalRef<Texture2D> texture_;
};

// The texture behind `resource` when it is one of `device`'s textures.
inline Texture2D* TextureOfDevice(ID3D11Resource* resource, const Device& device) {
    auto* texture = dynamic_cast<Texture2D*>(resource);
    return texture != nullptr && &texture->OwnerDevice() == &device ? texture : nullptr;
}

}  // namespace platform::d3d11
