#include "TextureStorage.h"

#include "Device.h"
#include "Texture2D.h"

namespace platform::d3d11 {

bool GetTextureStorage(ID3D11Texture2D* texture, TextureStorageView& view) {
    auto* ours = dynamic_cast<Texture2D*>(texture);
    if (ours == nullptr) return false;
    const TextureSurface& surface = ours->Surface();
    surface.Writes().RecordWhole();
    view = TextureStorageView{surface.Pixels(), surface.RowPitch(), surface.Desc().Width, surface.Desc().Height,
                              surface.Desc().Format};
    return true;
}

bool IsOwnDevice(IUnknown* object) { return Device::FromUnknown(object) != nullptr; }

}  // namespace platform::d3d11
