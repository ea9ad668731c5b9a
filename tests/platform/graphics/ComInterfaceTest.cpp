// Which interfaces each object answers for, the QueryInterface recipe, and
// who keeps whom alive.
#include <string>

#include "GraphicsFixture.h"
#include "com/PlatformAdapter.h"
#include "PixelShader.h"
#include "vertexShader.h"

namespace graphics_test {
namespace {

struct NamedIid {
    const char* name;
    IID iid;
};
#define IID_ENTRY(Type) NamedIid{#Type, __uuidof(Type)}

struct InterfaceRow {
    std::string object;
    ComPtr<IUnknown> instance;
    std::vector<NamedIid> answers;
    std::vector<NamedIid> refuses;
};

class ComInterfaceTest : public GraphicsTest {};

TEST_F(ComInterfaceTest, EveryObjectAnswersForItsInterfacesAndNoOthers) {
    host_->Outputs().Set({platform::HostOutputDesc{L"\\\\.\\DISPLAY1", RECT{0, 0, 640, 480}}});
    HWND window = CreateShownWindow(64, 48);

    ComPtr<IDXGIDevice> dxgiDevice;
    ASSERT_EQ(device_.As(&dxgiDevice), S_OK);
    ComPtr<IDXGIAdapter> adapter;
    ASSERT_EQ(dxgiDevice->GetAdapter(adapter.GetAddressOf()), S_OK);
    ComPtr<IDXGIFactory2> factory;
    ASSERT_EQ(adapter->GetParent(IID_PPV_ARGS(factory.GetAddressOf())), S_OK);
    ComPtr<IDXGIOutput> output;
    ASSERT_EQ(adapter->EnumOutputs(0, output.GetAddressOf()), S_OK);
    DXGI_SWAP_CHAIN_DESC1 chainDesc{64, 48, DXGI_FORMAT_B8G8R8A8_UNORM, FALSE, {1, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT,
                                    2, DXGI_SCALING_STRETCH, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL,
                                    DXGI_ALPHA_MODE_UNSPECIFIED, 0};
    ComPtr<IDXGISwapChain1> swapChain;
    ASSERT_EQ(factory->CreateSwapChainForHwnd(device_.Get(), window, &chainDesc, nullptr, nullptr,
                                              swapChain.GetAddressOf()),
              S_OK);

    const ComPtr<ID3D11Texture2D> texture = MakeTexture(TextureDesc(4, 4, D3D11_BIND_SHADER_RESOURCE |
                                                                              D3D11_BIND_RENDER_TARGET));
    const ComPtr<ID3D11Texture2D> keyed = MakeTexture(TextureDesc(
        4, 4, D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DEFAULT, 0, D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX));
    const float vertices[6] = {};
    const D3D11_BUFFER_DESC bufferDesc{sizeof(vertices), D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA bufferData{vertices, 0, 0};
    ComPtr<ID3D11Buffer> buffer;
    ASSERT_EQ(device_->CreateBuffer(&bufferDesc, &bufferData, buffer.GetAddressOf()), S_OK);
    ComPtr<ID3D11ShaderResourceView> resourceView;
    ASSERT_EQ(device_->CreateShaderResourceView(texture.Get(), nullptr, resourceView.GetAddressOf()), S_OK);
    ComPtr<ID3D11RenderTargetView> targetView;
    ASSERT_EQ(device_->CreateRenderTargetView(texture.Get(), nullptr, targetView.GetAddressOf()), S_OK);
    ComPtr<ID3D11VertexShader> vertexShader;
    ASSERT_EQ(device_->CreateVertexShader(VertexShaderCode, VertexShaderCodeLength, nullptr,
                                          vertexShader.GetAddressOf()),
              S_OK);
    ComPtr<ID3D11PixelShader> pixelShader;
    ASSERT_EQ(device_->CreatePixelShader(PixelShaderCode, PixelShaderCodeLength, nullptr, pixelShader.GetAddressOf()),
              S_OK);
    const D3D11_INPUT_ELEMENT_DESC elements[2] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    ComPtr<ID3D11InputLayout> layout;
    ASSERT_EQ(device_->CreateInputLayout(elements, 2, VertexShaderCode, VertexShaderCodeLength, layout.GetAddressOf()),
              S_OK);
    D3D11_SAMPLER_DESC samplerDesc{D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_CLAMP,
                                   D3D11_TEXTURE_ADDRESS_CLAMP,     D3D11_TEXTURE_ADDRESS_CLAMP,
                                   0,                               0,
                                   D3D11_COMPARISON_NEVER,          {},
                                   0,                               D3D11_FLOAT32_MAX};
    ComPtr<ID3D11SamplerState> sampler;
    ASSERT_EQ(device_->CreateSamplerState(&samplerDesc, sampler.GetAddressOf()), S_OK);
    D3D11_BLEND_DESC blendDesc{};
    ComPtr<ID3D11BlendState> blend;
    ASSERT_EQ(device_->CreateBlendState(&blendDesc, blend.GetAddressOf()), S_OK);

    const NamedIid child = IID_ENTRY(ID3D11DeviceChild);
    const NamedIid unknown = IID_ENTRY(IUnknown);
    const std::vector<NamedIid> textureInterfaces = {
        unknown, child, IID_ENTRY(ID3D11Resource), IID_ENTRY(ID3D11Texture2D), IID_ENTRY(IDXGIObject),
        IID_ENTRY(IDXGIDeviceSubObject), IID_ENTRY(IDXGIResource), IID_ENTRY(IDXGISurface)};
    std::vector<NamedIid> keyedInterfaces = textureInterfaces;
    keyedInterfaces.push_back(IID_ENTRY(IDXGIKeyedMutex));

    const std::vector<InterfaceRow> rows = {
        {"device", device_, {unknown, IID_ENTRY(ID3D11Device), IID_ENTRY(IDXGIObject), IID_ENTRY(IDXGIDevice)},
         {child, IID_ENTRY(ID3D11DeviceContext), IID_ENTRY(IDXGIAdapter)}},
        {"context", context_, {unknown, child, IID_ENTRY(ID3D11DeviceContext)}, {IID_ENTRY(ID3D11Device)}},
        {"texture", texture, textureInterfaces, {IID_ENTRY(IDXGIKeyedMutex), IID_ENTRY(ID3D11Buffer)}},
        {"keyed-mutex texture", keyed, keyedInterfaces, {IID_ENTRY(ID3D11Buffer), IID_ENTRY(ID3D11View)}},
        {"buffer", buffer, {unknown, child, IID_ENTRY(ID3D11Resource), IID_ENTRY(ID3D11Buffer)},
         {IID_ENTRY(ID3D11Texture2D), IID_ENTRY(IDXGIResource)}},
        {"shader resource view", resourceView,
         {unknown, child, IID_ENTRY(ID3D11View), IID_ENTRY(ID3D11ShaderResourceView)},
         {IID_ENTRY(ID3D11RenderTargetView), IID_ENTRY(ID3D11Resource)}},
        {"render target view", targetView, {unknown, child, IID_ENTRY(ID3D11View), IID_ENTRY(ID3D11RenderTargetView)},
         {IID_ENTRY(ID3D11ShaderResourceView)}},
        {"vertex shader", vertexShader, {unknown, child, IID_ENTRY(ID3D11VertexShader)},
         {IID_ENTRY(ID3D11PixelShader)}},
        {"pixel shader", pixelShader, {unknown, child, IID_ENTRY(ID3D11PixelShader)},
         {IID_ENTRY(ID3D11VertexShader)}},
        {"input layout", layout, {unknown, child, IID_ENTRY(ID3D11InputLayout)}, {IID_ENTRY(ID3D11Resource)}},
        {"sampler state", sampler, {unknown, child, IID_ENTRY(ID3D11SamplerState)}, {IID_ENTRY(ID3D11BlendState)}},
        {"blend state", blend, {unknown, child, IID_ENTRY(ID3D11BlendState)}, {IID_ENTRY(ID3D11SamplerState)}},
        {"factory", factory,
         {unknown, IID_ENTRY(IDXGIObject), IID_ENTRY(IDXGIFactory), IID_ENTRY(IDXGIFactory1),
          IID_ENTRY(IDXGIFactory2)},
         {IID_ENTRY(IDXGIAdapter), IID_ENTRY(IDXGIDevice)}},
        {"adapter", adapter, {unknown, IID_ENTRY(IDXGIObject), IID_ENTRY(IDXGIAdapter), IID_ENTRY(IPlatformDxgiAdapter)},
         {IID_ENTRY(IDXGIOutput)}},
        {"output", output, {unknown, IID_ENTRY(IDXGIObject), IID_ENTRY(IDXGIOutput), IID_ENTRY(IDXGIOutput1)},
         {IID_ENTRY(IDXGIAdapter)}},
        {"swap chain", swapChain,
         {unknown, IID_ENTRY(IDXGIObject), IID_ENTRY(IDXGIDeviceSubObject), IID_ENTRY(IDXGISwapChain),
          IID_ENTRY(IDXGISwapChain1)},
         {IID_ENTRY(IDXGIFactory), IID_ENTRY(ID3D11Texture2D)}},
    };

    for (const InterfaceRow& row : rows) {
        SCOPED_TRACE(row.object);
        ComPtr<IUnknown> identity;
        ASSERT_EQ(row.instance->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(identity.GetAddressOf())),
                  S_OK);
        for (const NamedIid& entry : row.answers) {
            void* answered = nullptr;
            EXPECT_EQ(row.instance->QueryInterface(entry.iid, &answered), S_OK) << entry.name;
            ASSERT_NE(answered, nullptr) << entry.name;
            // Every interface leads back to the one identity.
            auto* asUnknown = static_cast<IUnknown*>(answered);
            ComPtr<IUnknown> again;
            EXPECT_EQ(asUnknown->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(again.GetAddressOf())),
                      S_OK);
            EXPECT_EQ(again.Get(), identity.Get()) << entry.name;
            asUnknown->Release();
        }
        for (const NamedIid& entry : row.refuses) {
            void* answered = reinterpret_cast<void*>(uintptr_t{1});
            EXPECT_EQ(row.instance->QueryInterface(entry.iid, &answered), E_NOINTERFACE) << entry.name;
            EXPECT_EQ(answered, nullptr) << entry.name;
        }
        EXPECT_EQ(row.instance->QueryInterface(__uuidof(IUnknown), nullptr), E_POINTER);
    }
}

TEST_F(ComInterfaceTest, NamedQueriesFailWhenPlanned) {
    const ComPtr<ID3D11Texture2D> keyed = MakeTexture(TextureDesc(
        4, 4, D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DEFAULT, 0, D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX));
    const struct {
        const char* fault;
        IID iid;
        IUnknown* object;
    } cases[] = {
        {"QueryInterface(IDXGIKeyedMutex)", __uuidof(IDXGIKeyedMutex), keyed.Get()},
        {"QueryInterface(IDXGIResource)", __uuidof(IDXGIResource), keyed.Get()},
        {"QueryInterface(IDXGISurface)", __uuidof(IDXGISurface), keyed.Get()},
        {"QueryInterface(ID3D11Texture2D)", __uuidof(ID3D11Texture2D), keyed.Get()},
        {"QueryInterface(IDXGIDevice)", __uuidof(IDXGIDevice), device_.Get()},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.fault);
        host_->Faults().FailCall(entry.fault, 1, E_NOINTERFACE);
        void* answered = nullptr;
        EXPECT_EQ(entry.object->QueryInterface(entry.iid, &answered), E_NOINTERFACE);
        EXPECT_EQ(answered, nullptr);
        EXPECT_EQ(entry.object->QueryInterface(entry.iid, &answered), S_OK);
        static_cast<IUnknown*>(answered)->Release();
    }
}

TEST_F(ComInterfaceTest, DxgiParentsLeadFromDeviceToFactoryAndStopThere) {
    ComPtr<IDXGIDevice> dxgiDevice;
    ASSERT_EQ(device_.As(&dxgiDevice), S_OK);
    ComPtr<IDXGIAdapter> adapter;
    ASSERT_EQ(dxgiDevice->GetParent(IID_PPV_ARGS(adapter.GetAddressOf())), S_OK);
    ComPtr<IDXGIAdapter> sameAdapter;
    ASSERT_EQ(dxgiDevice->GetAdapter(sameAdapter.GetAddressOf()), S_OK);
    EXPECT_EQ(adapter.Get(), sameAdapter.Get());
    ComPtr<IDXGIFactory2> factory;
    ASSERT_EQ(adapter->GetParent(IID_PPV_ARGS(factory.GetAddressOf())), S_OK);
    void* parent = reinterpret_cast<void*>(uintptr_t{1});
    EXPECT_EQ(factory->GetParent(__uuidof(IUnknown), &parent), E_NOINTERFACE);
    EXPECT_EQ(parent, nullptr);
}

TEST_F(ComInterfaceTest, ChildrenKeepTheirDeviceAndViewsTheirTexture) {
    ComPtr<ID3D11Texture2D> texture = MakeTexture(Pattern(3, 2));
    ComPtr<ID3D11ShaderResourceView> view;
    ASSERT_EQ(device_->CreateShaderResourceView(texture.Get(), nullptr, view.GetAddressOf()), S_OK);
    ID3D11Device* const device = device_.Get();
    context_.Reset();
    device_.Reset();
    texture.Reset();

    ComPtr<ID3D11Resource> resource;
    view->GetResource(resource.GetAddressOf());
    ComPtr<ID3D11Texture2D> again;
    ASSERT_EQ(resource.As(&again), S_OK);
    D3D11_TEXTURE2D_DESC desc{};
    again->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 3u);
    EXPECT_EQ(desc.Height, 2u);
    ComPtr<ID3D11Device> owner;
    view->GetDevice(owner.GetAddressOf());
    EXPECT_EQ(owner.Get(), device);
}

TEST_F(ComInterfaceTest, WhatOnlyTheContextBindsGoesWithTheDevice) {
    ComPtr<ID3D11Texture2D> shared =
        MakeTexture(TextureDesc(8, 8, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, D3D11_USAGE_DEFAULT, 0,
                                D3D11_RESOURCE_MISC_SHARED));
    const HANDLE handle = SharedHandleOf(shared.Get());
    ASSERT_NE(handle, nullptr);
    {
        ComPtr<ID3D11ShaderResourceView> view;
        ComPtr<ID3D11RenderTargetView> target;
        ASSERT_EQ(device_->CreateShaderResourceView(shared.Get(), nullptr, view.GetAddressOf()), S_OK);
        ASSERT_EQ(device_->CreateRenderTargetView(shared.Get(), nullptr, target.GetAddressOf()), S_OK);
        context_->PSSetShaderResources(0, 1, view.GetAddressOf());
        context_->OMSetRenderTargets(1, target.GetAddressOf(), nullptr);
    }
    shared.Reset();

    const ComPtr<ID3D11Device> other = CreateDevice();
    ComPtr<ID3D11Texture2D> opened;
    // Still bound, so still alive...
    ASSERT_EQ(other->OpenSharedResource(handle, IID_PPV_ARGS(opened.GetAddressOf())), S_OK);
    opened.Reset();
    // ... until the device and its context go, taking the bindings along.
    context_.Reset();
    device_.Reset();
    EXPECT_EQ(other->OpenSharedResource(handle, IID_PPV_ARGS(opened.GetAddressOf())), E_INVALIDARG);
}

}  // namespace
}  // namespace graphics_test
