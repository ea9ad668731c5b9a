// Shared surfaces: opened by handle on another device, the same pixels;
// their keyed mutex hands the surface between holders by key.
#include "GraphicsFixture.h"
#include "d3d11/DeviceControl.h"

namespace graphics_test {
namespace {

class SharedSurfaceTest : public GraphicsTest {
protected:
    // A keyed-mutex surface of `device_` and its handle.
    ComPtr<ID3D11Texture2D> MakeShared(HANDLE& handle) {
        ComPtr<ID3D11Texture2D> surface = MakeTexture(TextureDesc(
            16, 8, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DEFAULT, 0,
            D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX));
        handle = SharedHandleOf(surface.Get());
        return surface;
    }
    static ComPtr<IDXGIKeyedMutex> MutexOf(ID3D11Texture2D* texture) {
        ComPtr<IDXGIKeyedMutex> mutex;
        EXPECT_EQ(texture->QueryInterface(IID_PPV_ARGS(mutex.GetAddressOf())), S_OK);
        return mutex;
    }
};

TEST_F(SharedSurfaceTest, AnotherDeviceSeesWhatWasWrittenBeforeTheHandOver) {
    HANDLE handle = nullptr;
    const ComPtr<ID3D11Texture2D> surface = MakeShared(handle);
    ASSERT_NE(handle, nullptr);
    const ComPtr<IDXGIKeyedMutex> writer = MutexOf(surface.Get());
    const Pixels picture = Pattern(16, 8);
    ASSERT_EQ(writer->AcquireSync(0, 0), S_OK);
    context_->CopyResource(surface.Get(), MakeTexture(picture).Get());
    ASSERT_EQ(writer->ReleaseSync(1), S_OK);

    ComPtr<ID3D11DeviceContext> otherContext;
    const ComPtr<ID3D11Device> other = CreateDevice(&otherContext);
    ComPtr<ID3D11Texture2D> opened;
    ASSERT_EQ(other->OpenSharedResource(handle, IID_PPV_ARGS(opened.GetAddressOf())), S_OK);
    D3D11_TEXTURE2D_DESC desc{};
    opened->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.MiscFlags, UINT(D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX));
    ComPtr<ID3D11Device> owner;
    opened->GetDevice(owner.GetAddressOf());
    EXPECT_EQ(owner.Get(), other.Get());

    const ComPtr<IDXGIKeyedMutex> reader = MutexOf(opened.Get());
    ASSERT_EQ(reader->AcquireSync(1, 0), S_OK);
    EXPECT_EQ(ReadBack(opened.Get()).values, picture.values);
    EXPECT_EQ(reader->ReleaseSync(0), S_OK);

    ComPtr<IDXGIResource> asResource;
    EXPECT_EQ(other->OpenSharedResource(handle, IID_PPV_ARGS(asResource.GetAddressOf())), S_OK);
    ComPtr<ID3D11Texture2D> none;
    EXPECT_EQ(other->OpenSharedResource(reinterpret_cast<HANDLE>(uintptr_t{0x1234}),
                                        IID_PPV_ARGS(none.GetAddressOf())),
              E_INVALIDARG);
    EXPECT_EQ(other->OpenSharedResource(nullptr, IID_PPV_ARGS(none.GetAddressOf())), E_INVALIDARG);
}

TEST_F(SharedSurfaceTest, HandlesOnlyForSharedTextures) {
    const ComPtr<ID3D11Texture2D> plain = MakeTexture(Pattern(2, 2));
    ComPtr<IDXGIResource> resource;
    ASSERT_EQ(plain.As(&resource), S_OK);
    HANDLE handle = reinterpret_cast<HANDLE>(uintptr_t{1});
    EXPECT_EQ(resource->GetSharedHandle(&handle), E_INVALIDARG);
    EXPECT_EQ(handle, nullptr);
    ComPtr<IDXGIKeyedMutex> mutex;
    EXPECT_EQ(plain.As(&mutex), E_NOINTERFACE);

    const ComPtr<ID3D11Texture2D> shared =
        MakeTexture(TextureDesc(2, 2, D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DEFAULT, 0, D3D11_RESOURCE_MISC_SHARED));
    ASSERT_EQ(shared.As(&resource), S_OK);
    EXPECT_EQ(resource->GetSharedHandle(&handle), S_OK);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(shared.As(&mutex), E_NOINTERFACE);
}

TEST_F(SharedSurfaceTest, KeysHandTheSurfaceOver) {
    HANDLE handle = nullptr;
    const ComPtr<ID3D11Texture2D> surface = MakeShared(handle);
    const ComPtr<ID3D11Device> other = CreateDevice();
    ComPtr<ID3D11Texture2D> opened;
    ASSERT_EQ(other->OpenSharedResource(handle, IID_PPV_ARGS(opened.GetAddressOf())), S_OK);
    const ComPtr<IDXGIKeyedMutex> capture = MutexOf(surface.Get());
    const ComPtr<IDXGIKeyedMutex> present = MutexOf(opened.Get());
    const HRESULT timeout = static_cast<HRESULT>(WAIT_TIMEOUT);

    EXPECT_EQ(present->AcquireSync(1, 100), timeout);  // nothing handed over yet
    EXPECT_EQ(present->ReleaseSync(0), E_FAIL);  // not owned
    ASSERT_EQ(capture->AcquireSync(0, 1000), S_OK);  // key 0 is free on a new surface
    EXPECT_EQ(capture->AcquireSync(0, 0), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(present->AcquireSync(0, 0), timeout);  // held
    ASSERT_EQ(capture->ReleaseSync(1), S_OK);
    EXPECT_EQ(capture->ReleaseSync(1), E_FAIL);
    EXPECT_EQ(capture->AcquireSync(0, 0), timeout);  // waiting for key 0 now
    ASSERT_EQ(present->AcquireSync(1, 100), S_OK);
    ASSERT_EQ(present->ReleaseSync(0), S_OK);
    EXPECT_EQ(capture->AcquireSync(0, 0), S_OK);
    EXPECT_EQ(capture->ReleaseSync(1), S_OK);

    host_->Faults().FailCall("IDXGIKeyedMutex::AcquireSync", 1, E_FAIL);
    EXPECT_EQ(present->AcquireSync(1, 0), E_FAIL);
    host_->Faults().FailCall("IDXGIKeyedMutex::ReleaseSync", 1, E_FAIL);
    ASSERT_EQ(present->AcquireSync(1, 0), S_OK);
    EXPECT_EQ(present->ReleaseSync(0), E_FAIL);
    EXPECT_EQ(present->ReleaseSync(0), S_OK);
}

TEST_F(SharedSurfaceTest, AHolderThatGoesAwayAbandonsTheMutex) {
    HANDLE handle = nullptr;
    const ComPtr<ID3D11Texture2D> surface = MakeShared(handle);
    const ComPtr<IDXGIKeyedMutex> survivor = MutexOf(surface.Get());
    const HRESULT abandoned = static_cast<HRESULT>(WAIT_ABANDONED);

    // Released while holding key 0: the next acquirer hears of it once, with any key.
    {
        ComPtr<ID3D11Device> other = CreateDevice();
        ComPtr<ID3D11Texture2D> opened;
        ASSERT_EQ(other->OpenSharedResource(handle, IID_PPV_ARGS(opened.GetAddressOf())), S_OK);
        ASSERT_EQ(MutexOf(opened.Get())->AcquireSync(0, 0), S_OK);
    }
    EXPECT_EQ(survivor->AcquireSync(1, 0), abandoned);
    ASSERT_EQ(survivor->ReleaseSync(0), S_OK);
    EXPECT_EQ(survivor->AcquireSync(0, 0), S_OK);
    ASSERT_EQ(survivor->ReleaseSync(0), S_OK);

    // Removed while holding: its own calls fail, the others go on.
    ComPtr<ID3D11Device> lost = CreateDevice();
    ComPtr<ID3D11Texture2D> opened;
    ASSERT_EQ(lost->OpenSharedResource(handle, IID_PPV_ARGS(opened.GetAddressOf())), S_OK);
    const ComPtr<IDXGIKeyedMutex> lostMutex = MutexOf(opened.Get());
    ASSERT_EQ(lostMutex->AcquireSync(0, 0), S_OK);
    ASSERT_TRUE(platform::d3d11::RemoveDevice(lost.Get(), DXGI_ERROR_DEVICE_RESET));
    EXPECT_EQ(lostMutex->ReleaseSync(1), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(lostMutex->AcquireSync(0, 0), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(survivor->AcquireSync(1, 0), abandoned);
    EXPECT_EQ(survivor->ReleaseSync(0), S_OK);
}

}  // namespace
}  // namespace graphics_test
