// A lost device: it reports why, refuses new work and does nothing with the
// work it is given; other devices go on.
#include <cstring>

#include "GraphicsFixture.h"
#include "d3d11/DeviceControl.h"
#include "d3d11/DxgiInterop.h"

namespace graphics_test {
namespace {

using platform::d3d11::RemoveAllDevices;
using platform::d3d11::RemoveDevice;

class DeviceRemovalTest : public GraphicsTest {
protected:
    static uint32_t FirstPixel(ID3D11Texture2D* texture) {
        platform::d3d11::interop::TexturePixels storage;
        EXPECT_TRUE(platform::d3d11::interop::ReadPixels(texture, storage));
        uint32_t pixel = 0;
        std::memcpy(&pixel, storage.data, sizeof(pixel));
        return pixel;
    }
};

TEST_F(DeviceRemovalTest, TheFirstReasonIsReported) {
    for (HRESULT reason : {DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_RESET, DXGI_ERROR_DEVICE_HUNG,
                           DXGI_ERROR_DRIVER_INTERNAL_ERROR, E_OUTOFMEMORY}) {
        const ComPtr<ID3D11Device> device = CreateDevice();
        EXPECT_EQ(device->GetDeviceRemovedReason(), S_OK);
        ASSERT_TRUE(RemoveDevice(device.Get(), reason));
        ASSERT_TRUE(RemoveDevice(device.Get(), DXGI_ERROR_DEVICE_HUNG));
        EXPECT_EQ(device->GetDeviceRemovedReason(), reason) << std::hex << reason;
    }
    EXPECT_EQ(device_->GetDeviceRemovedReason(), S_OK);
    EXPECT_FALSE(RemoveDevice(nullptr, DXGI_ERROR_DEVICE_REMOVED));
}

TEST_F(DeviceRemovalTest, NewWorkIsRefusedAndGivenWorkDoesNothing) {
    const Pixels picture = Pattern(4, 4);
    const ComPtr<ID3D11Texture2D> source = MakeTexture(picture);
    const ComPtr<ID3D11Texture2D> target = MakeTexture(TextureDesc(4, 4, D3D11_BIND_RENDER_TARGET));
    const ComPtr<ID3D11Texture2D> staging =
        MakeTexture(TextureDesc(4, 4, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ));
    const ComPtr<ID3D11Texture2D> shared = MakeTexture(TextureDesc(
        4, 4, D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DEFAULT, 0, D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX));
    const HANDLE handle = SharedHandleOf(shared.Get());
    ASSERT_NE(handle, nullptr);
    BindQuadPipeline(source.Get(), target.Get());
    const std::vector<QuadVertex> quad = Quad(-1, 1, 1, -1);
    const D3D11_BUFFER_DESC bufferDesc{static_cast<UINT>(quad.size() * sizeof(QuadVertex)), D3D11_USAGE_DEFAULT,
                                       D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA bufferData{quad.data(), 0, 0};
    ComPtr<ID3D11Buffer> vertices;
    ASSERT_EQ(device_->CreateBuffer(&bufferDesc, &bufferData, vertices.GetAddressOf()), S_OK);
    const UINT stride = sizeof(QuadVertex);
    const UINT offset = 0;
    context_->IASetVertexBuffers(0, 1, vertices.GetAddressOf(), &stride, &offset);
    ComPtr<ID3D11RenderTargetView> targetView;
    ASSERT_EQ(device_->CreateRenderTargetView(target.Get(), nullptr, targetView.GetAddressOf()), S_OK);

    RemoveAllDevices(DXGI_ERROR_DEVICE_RESET);
    EXPECT_EQ(device_->GetDeviceRemovedReason(), DXGI_ERROR_DEVICE_RESET);

    const D3D11_TEXTURE2D_DESC desc = TextureDesc(4, 4);
    ComPtr<ID3D11Texture2D> texture;
    EXPECT_EQ(device_->CreateTexture2D(&desc, nullptr, texture.GetAddressOf()), DXGI_ERROR_DEVICE_REMOVED);
    ComPtr<ID3D11ShaderResourceView> view;
    EXPECT_EQ(device_->CreateShaderResourceView(source.Get(), nullptr, view.GetAddressOf()),
              DXGI_ERROR_DEVICE_REMOVED);
    ComPtr<ID3D11Texture2D> opened;
    EXPECT_EQ(device_->OpenSharedResource(handle, IID_PPV_ARGS(opened.GetAddressOf())), DXGI_ERROR_DEVICE_REMOVED);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_EQ(context_->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped), DXGI_ERROR_DEVICE_REMOVED);
    ComPtr<IDXGIKeyedMutex> mutex;
    ASSERT_EQ(shared.As(&mutex), S_OK);
    EXPECT_EQ(mutex->AcquireSync(0, 0), DXGI_ERROR_DEVICE_REMOVED);

    ComPtr<ID3D11Buffer> buffer;
    EXPECT_EQ(device_->CreateBuffer(&bufferDesc, &bufferData, buffer.GetAddressOf()), DXGI_ERROR_DEVICE_REMOVED);
    context_->Draw(6, 0);
    EXPECT_EQ(FirstPixel(target.Get()), 0u) << "no draw";
    context_->CopyResource(staging.Get(), source.Get());
    EXPECT_EQ(FirstPixel(staging.Get()), 0u) << "no copy";
    const float white[4] = {1, 1, 1, 1};
    context_->ClearRenderTargetView(targetView.Get(), white);
    EXPECT_EQ(FirstPixel(target.Get()), 0u) << "no clear";

    // A device made afterwards works.
    ComPtr<ID3D11DeviceContext> context;
    const ComPtr<ID3D11Device> fresh = CreateDevice(&context);
    EXPECT_EQ(fresh->GetDeviceRemovedReason(), S_OK);
    EXPECT_EQ(fresh->CreateTexture2D(&desc, nullptr, texture.GetAddressOf()), S_OK);
}

}  // namespace
}  // namespace graphics_test
