// A buffer resource (vertex data is what this system puts in one).
#pragma once

#include <atomic>
#include <vector>

#include <d3d11.h>
#include <wrl/client.h>

#include "DeviceChild.h"

namespace platform::d3d11 {

class Buffer final : public DeviceChild<ID3D11Buffer> {
public:
    static HRESULT Validate(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData);
    // With valid arguments only; throws std::bad_alloc.
    static Microsoft::WRL::ComPtr<Buffer> Create(Device& device, const D3D11_BUFFER_DESC& desc,
                                                 const D3D11_SUBRESOURCE_DATA* initialData);

    void STDMETHODCALLTYPE GetType(D3D11_RESOURCE_DIMENSION* pResourceDimension) override;
    void STDMETHODCALLTYPE GetDesc(D3D11_BUFFER_DESC* pDesc) override;

    const D3D11_BUFFER_DESC& Desc() const { return desc_; }
    uint8_t* Bytes() { return bytes_.data(); }
    const uint8_t* Bytes() const { return bytes_.data(); }

    // As Texture2D::BeginMap/EndMap.
    HRESULT BeginMap(D3D11_MAP type);
    bool EndMap();

private:
    Buffer(Device& device, const D3D11_BUFFER_DESC& desc);

    const D3D11_BUFFER_DESC desc_;
    std::vector<uint8_t> bytes_;
    std::atomic<bool> mapped_{false};
};

}  // namespace platform::d3d11
