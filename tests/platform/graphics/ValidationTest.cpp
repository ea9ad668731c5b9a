// The argument checks of device creation and of the create calls, each row
// one call with what the real runtime answers.
#include <cstring>
#include <functional>
#include <string>

#include "GraphicsFixture.h"
#include "com/ComObject.h"
#include "PixelShader.h"
#include "vertexShader.h"

namespace graphics_test {
namespace {

struct Case {
    std::string name;
    std::function<HRESULT()> call;
    HRESULT expected;
};

// Puts a value outside the enumeration into a description field, as a
// careless caller might.
template <class Enum>
void StoreRaw(Enum& field, uint32_t value) {
    static_assert(sizeof(Enum) == sizeof(value));
    std::memcpy(&field, &value, sizeof(value));
}

void RunCases(const std::vector<Case>& cases) {
    for (const Case& row : cases) {
        EXPECT_EQ(row.call(), row.expected) << row.name;
    }
}

HRESULT Create(D3D_DRIVER_TYPE type, const std::vector<D3D_FEATURE_LEVEL>& levels, UINT sdk = D3D11_SDK_VERSION,
               D3D_FEATURE_LEVEL* chosen = nullptr) {
    ComPtr<ID3D11Device> device;
    return D3D11CreateDevice(nullptr, type, nullptr, 0, levels.empty() ? nullptr : levels.data(),
                             static_cast<UINT>(levels.size()), sdk, device.GetAddressOf(), chosen, nullptr);
}

// An adapter of some other DXGI implementation: a device cannot be made on it.
class ForeignAdapter final : public platform::com::ComObject<IDXGIAdapter> {
public:
    HRESULT STDMETHODCALLTYPE GetParent(REFIID, void** parent) override {
        if (parent != nullptr) *parent = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE EnumOutputs(UINT, IDXGIOutput** output) override {
        if (output != nullptr) *output = nullptr;
        return DXGI_ERROR_NOT_FOUND;
    }
};

HRESULT CreateOn(IDXGIAdapter* adapter, D3D_DRIVER_TYPE type) {
    ComPtr<ID3D11Device> device;
    return D3D11CreateDevice(adapter, type, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, device.GetAddressOf(), nullptr,
                             nullptr);
}

class ValidationTest : public GraphicsTest {};

TEST_F(ValidationTest, DeviceCreation) {
    const std::vector<D3D_FEATURE_LEVEL> engineLevels = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                                         D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_1};
    ComPtr<IDXGIFactory1> factory;
    ASSERT_EQ(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(factory.GetAddressOf())), S_OK);
    ComPtr<IDXGIAdapter> ours;
    ASSERT_EQ(factory->EnumAdapters(0, ours.GetAddressOf()), S_OK);
    const ComPtr<ForeignAdapter> foreign = platform::com::MakeComObject<ForeignAdapter>();
    RunCases({
        {"our adapter, driver type unknown", [&] { return CreateOn(ours.Get(), D3D_DRIVER_TYPE_UNKNOWN); }, S_OK},
        {"our adapter, driver type hardware", [&] { return CreateOn(ours.Get(), D3D_DRIVER_TYPE_HARDWARE); },
         E_INVALIDARG},
        {"another implementation's adapter", [&] { return CreateOn(foreign.Get(), D3D_DRIVER_TYPE_UNKNOWN); },
         E_INVALIDARG},
        {"hardware", [&] { return Create(D3D_DRIVER_TYPE_HARDWARE, engineLevels); }, S_OK},
        {"WARP", [&] { return Create(D3D_DRIVER_TYPE_WARP, engineLevels); }, S_OK},
        {"reference", [&] { return Create(D3D_DRIVER_TYPE_REFERENCE, engineLevels); }, S_OK},
        {"null driver", [&] { return Create(D3D_DRIVER_TYPE_NULL, engineLevels); }, E_INVALIDARG},
        {"software without module", [&] { return Create(D3D_DRIVER_TYPE_SOFTWARE, engineLevels); }, E_INVALIDARG},
        {"unknown without adapter", [&] { return Create(D3D_DRIVER_TYPE_UNKNOWN, engineLevels); }, E_INVALIDARG},
        {"wrong SDK version", [&] { return Create(D3D_DRIVER_TYPE_HARDWARE, engineLevels, 6); }, E_INVALIDARG},
        {"only 11_1", [&] { return Create(D3D_DRIVER_TYPE_HARDWARE, {D3D_FEATURE_LEVEL_11_1}); },
         DXGI_ERROR_UNSUPPORTED},
        {"unknown level", [&] { return Create(D3D_DRIVER_TYPE_HARDWARE, {D3D_FEATURE_LEVEL(0x1234)}); },
         E_INVALIDARG},
        {"empty level list",
         [&] {
             const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
             return D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 0, D3D11_SDK_VERSION,
                                      nullptr, nullptr, nullptr);
         },
         E_INVALIDARG},
        {"no outputs asked: only checks",
         [&] {
             return D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                      nullptr, nullptr, nullptr);
         },
         S_FALSE},
    });

    const struct {
        std::vector<D3D_FEATURE_LEVEL> requested;
        D3D_FEATURE_LEVEL chosen;
    } levels[] = {
        {{}, D3D_FEATURE_LEVEL_11_0},
        {engineLevels, D3D_FEATURE_LEVEL_11_0},
        {{D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_10_1}, D3D_FEATURE_LEVEL_10_1},
        {{D3D_FEATURE_LEVEL_9_1, D3D_FEATURE_LEVEL_11_0}, D3D_FEATURE_LEVEL_9_1},
    };
    for (const auto& row : levels) {
        D3D_FEATURE_LEVEL chosen{};
        ASSERT_EQ(Create(D3D_DRIVER_TYPE_HARDWARE, row.requested, D3D11_SDK_VERSION, &chosen), S_OK);
        EXPECT_EQ(chosen, row.chosen);
    }
}

TEST_F(ValidationTest, DeviceCreationFailsWhenPlannedPerDriverType) {
    host_->Faults().FailCall("D3D11CreateDevice/HARDWARE", 1, DXGI_ERROR_UNSUPPORTED);
    ComPtr<ID3D11Device> device;
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                device.GetAddressOf(), nullptr, nullptr),
              DXGI_ERROR_UNSUPPORTED);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                device.GetAddressOf(), nullptr, nullptr),
              S_OK);
    host_->Faults().FailCall("D3D11CreateDevice", 1, E_OUTOFMEMORY);
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_REFERENCE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                device.GetAddressOf(), nullptr, nullptr),
              E_OUTOFMEMORY);
}

TEST_F(ValidationTest, TextureDescriptions) {
    const auto create = [this](D3D11_TEXTURE2D_DESC desc, const D3D11_SUBRESOURCE_DATA* data = nullptr) {
        return [this, desc, data] {
            ComPtr<ID3D11Texture2D> texture;
            return device_->CreateTexture2D(&desc, data, texture.GetAddressOf());
        };
    };
    const auto with = [this](auto change) {
        D3D11_TEXTURE2D_DESC desc = TextureDesc(16, 16);
        change(desc);
        return desc;
    };
    static const uint32_t pixels[16 * 16] = {};
    static const D3D11_SUBRESOURCE_DATA data{pixels, 16 * 4, 0};
    static const D3D11_SUBRESOURCE_DATA shortPitch{pixels, 16 * 4 - 4, 0};
    static const D3D11_SUBRESOURCE_DATA noMemory{nullptr, 16 * 4, 0};
    const UINT shared = D3D11_RESOURCE_MISC_SHARED;
    const UINT keyed = D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX;
    RunCases({
        {"plain", create(TextureDesc(16, 16)), S_OK},
        {"largest", create(TextureDesc(16384, 1)), S_OK},
        {"render target and shader resource",
         create(TextureDesc(16, 16, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE)), S_OK},
        {"staging for reading", create(TextureDesc(16, 16, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ)), S_OK},
        {"keyed mutex", create(TextureDesc(16, 16, 0x28, D3D11_USAGE_DEFAULT, 0, keyed)), S_OK},
        {"immutable with data", create(with([](auto& d) { d.Usage = D3D11_USAGE_IMMUTABLE; }), &data), S_OK},
        {"RGBA", create(with([](auto& d) { d.Format = DXGI_FORMAT_R8G8B8A8_UNORM; })), S_OK},
        {"no description", [this] { return device_->CreateTexture2D(nullptr, nullptr, nullptr); }, E_INVALIDARG},
        {"only checks", [&] { const auto d = TextureDesc(16, 16); return device_->CreateTexture2D(&d, nullptr, nullptr); },
         S_FALSE},
        {"zero width", create(TextureDesc(0, 16)), E_INVALIDARG},
        {"zero height", create(TextureDesc(16, 0)), E_INVALIDARG},
        {"too wide", create(TextureDesc(16385, 1)), E_INVALIDARG},
        {"unknown format", create(with([](auto& d) { d.Format = DXGI_FORMAT_UNKNOWN; })), E_INVALIDARG},
        {"vertex format", create(with([](auto& d) { d.Format = DXGI_FORMAT_R32G32_FLOAT; })), E_INVALIDARG},
        {"multisampled", create(with([](auto& d) { d.SampleDesc.Count = 4; })), E_INVALIDARG},
        {"mip chain", create(with([](auto& d) { d.MipLevels = 0; })), E_INVALIDARG},
        {"array", create(with([](auto& d) { d.ArraySize = 2; })), E_INVALIDARG},
        {"vertex buffer binding", create(TextureDesc(16, 16, D3D11_BIND_VERTEX_BUFFER)), E_INVALIDARG},
        {"depth binding", create(TextureDesc(16, 16, D3D11_BIND_DEPTH_STENCIL)), E_INVALIDARG},
        {"unknown usage", create(with([](auto& d) { StoreRaw(d.Usage, 9); })), E_INVALIDARG},
        {"CPU access on default", create(TextureDesc(16, 16, 0x8, D3D11_USAGE_DEFAULT, D3D11_CPU_ACCESS_READ)),
         E_INVALIDARG},
        {"staging without CPU access", create(TextureDesc(16, 16, 0, D3D11_USAGE_STAGING, 0)), E_INVALIDARG},
        {"staging bound", create(TextureDesc(16, 16, 0x8, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ)), E_INVALIDARG},
        {"immutable without data", create(with([](auto& d) { d.Usage = D3D11_USAGE_IMMUTABLE; })), E_INVALIDARG},
        {"immutable render target",
         create(with([](auto& d) { d.Usage = D3D11_USAGE_IMMUTABLE; d.BindFlags = D3D11_BIND_RENDER_TARGET; }),
                &data),
         E_INVALIDARG},
        {"dynamic readable", create(TextureDesc(16, 16, 0x8, D3D11_USAGE_DYNAMIC, D3D11_CPU_ACCESS_READ)),
         E_INVALIDARG},
        {"shared and keyed", create(TextureDesc(16, 16, 0x28, D3D11_USAGE_DEFAULT, 0, shared | keyed)), E_INVALIDARG},
        {"shared staging", create(TextureDesc(16, 16, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ, shared)),
         E_INVALIDARG},
        {"cube", create(with([](auto& d) { d.MiscFlags = D3D11_RESOURCE_MISC_TEXTURECUBE; })), E_INVALIDARG},
        {"pitch shorter than a row", create(TextureDesc(16, 16), &shortPitch), E_INVALIDARG},
        {"data without memory", create(TextureDesc(16, 16), &noMemory), E_INVALIDARG},
    });
}

TEST_F(ValidationTest, OtherCreateCalls) {
    const ComPtr<ID3D11Texture2D> readable = MakeTexture(TextureDesc(8, 8, D3D11_BIND_SHADER_RESOURCE));
    const ComPtr<ID3D11Texture2D> target = MakeTexture(TextureDesc(8, 8, D3D11_BIND_RENDER_TARGET));
    const ComPtr<ID3D11Device> other = CreateDevice();
    ComPtr<ID3D11Texture2D> foreign;
    const D3D11_TEXTURE2D_DESC foreignDesc = TextureDesc(8, 8, 0x28);
    ASSERT_EQ(other->CreateTexture2D(&foreignDesc, nullptr, foreign.GetAddressOf()), S_OK);

    const auto resourceView = [this](ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc) {
        return [this, resource, desc] {
            ComPtr<ID3D11ShaderResourceView> view;
            return device_->CreateShaderResourceView(resource, desc, view.GetAddressOf());
        };
    };
    const auto targetView = [this](ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc) {
        return [this, resource, desc] {
            ComPtr<ID3D11RenderTargetView> view;
            return device_->CreateRenderTargetView(resource, desc, view.GetAddressOf());
        };
    };
    static D3D11_SHADER_RESOURCE_VIEW_DESC wholeView{DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_SRV_DIMENSION_TEXTURE2D, {}};
    wholeView.Texture2D = D3D11_TEX2D_SRV{0, 1};
    static D3D11_SHADER_RESOURCE_VIEW_DESC otherFormat = wholeView;
    otherFormat.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    static D3D11_SHADER_RESOURCE_VIEW_DESC missingMip = wholeView;
    missingMip.Texture2D.MostDetailedMip = 1;
    static D3D11_SHADER_RESOURCE_VIEW_DESC bufferView = wholeView;
    bufferView.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    static D3D11_RENDER_TARGET_VIEW_DESC targetDesc{DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_RTV_DIMENSION_TEXTURE2D, {}};
    static D3D11_RENDER_TARGET_VIEW_DESC targetMip = targetDesc;
    targetMip.Texture2D.MipSlice = 1;

    const auto buffer = [this](D3D11_BUFFER_DESC desc, bool withData) {
        return [this, desc, withData] {
            static const uint8_t bytes[256] = {};
            const D3D11_SUBRESOURCE_DATA data{bytes, 0, 0};
            ComPtr<ID3D11Buffer> created;
            return device_->CreateBuffer(&desc, withData ? &data : nullptr, created.GetAddressOf());
        };
    };
    const auto sampler = [this](auto change) {
        D3D11_SAMPLER_DESC desc{D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP,
                                D3D11_TEXTURE_ADDRESS_CLAMP, 0, 0, D3D11_COMPARISON_NEVER, {}, 0, D3D11_FLOAT32_MAX};
        change(desc);
        return [this, desc] {
            ComPtr<ID3D11SamplerState> state;
            return device_->CreateSamplerState(&desc, state.GetAddressOf());
        };
    };
    const auto blend = [this](auto change) {
        D3D11_BLEND_DESC desc{};
        desc.RenderTarget[0] = D3D11_RENDER_TARGET_BLEND_DESC{TRUE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA,
                                                              D3D11_BLEND_OP_ADD, D3D11_BLEND_ONE, D3D11_BLEND_ZERO,
                                                              D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL};
        change(desc);
        return [this, desc] {
            ComPtr<ID3D11BlendState> state;
            return device_->CreateBlendState(&desc, state.GetAddressOf());
        };
    };
    const auto vertexShader = [this](const void* code, SIZE_T length) {
        return [this, code, length] {
            ComPtr<ID3D11VertexShader> shader;
            return device_->CreateVertexShader(code, length, nullptr, shader.GetAddressOf());
        };
    };
    const auto pixelShader = [this](const void* code, SIZE_T length) {
        return [this, code, length] {
            ComPtr<ID3D11PixelShader> shader;
            return device_->CreatePixelShader(code, length, nullptr, shader.GetAddressOf());
        };
    };
    static std::vector<uint8_t> corrupted(VertexShaderCode, VertexShaderCode + VertexShaderCodeLength);
    corrupted[corrupted.size() / 2] ^= 0x55;

    const D3D11_BUFFER_DESC vertices{120, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    const auto changed = [&](auto change) {
        D3D11_BUFFER_DESC desc = vertices;
        change(desc);
        return desc;
    };
    RunCases({
        {"view, whole texture", resourceView(readable.Get(), nullptr), S_OK},
        {"view, explicit description", resourceView(readable.Get(), &wholeView), S_OK},
        {"view, no resource", resourceView(nullptr, nullptr), E_INVALIDARG},
        {"view, texture not bound for reading", resourceView(target.Get(), nullptr), E_INVALIDARG},
        {"view, other device's texture", resourceView(foreign.Get(), nullptr), E_INVALIDARG},
        {"view, other format", resourceView(readable.Get(), &otherFormat), E_INVALIDARG},
        {"view, missing mip", resourceView(readable.Get(), &missingMip), E_INVALIDARG},
        {"view, buffer dimension", resourceView(readable.Get(), &bufferView), E_INVALIDARG},
        {"target view, whole texture", targetView(target.Get(), nullptr), S_OK},
        {"target view, description", targetView(target.Get(), &targetDesc), S_OK},
        {"target view, not bound as target", targetView(readable.Get(), nullptr), E_INVALIDARG},
        {"target view, mip 1", targetView(target.Get(), &targetMip), E_INVALIDARG},
        {"vertex buffer", buffer(vertices, true), S_OK},
        {"buffer, zero size", buffer(changed([](auto& d) { d.ByteWidth = 0; }), true), E_INVALIDARG},
        {"buffer, immutable without data", buffer(changed([](auto& d) { d.Usage = D3D11_USAGE_IMMUTABLE; }), false),
         E_INVALIDARG},
        {"buffer, depth binding", buffer(changed([](auto& d) { d.BindFlags = D3D11_BIND_DEPTH_STENCIL; }), true),
         E_INVALIDARG},
        {"buffer, constant not multiple of 16",
         buffer(changed([](auto& d) { d.BindFlags = D3D11_BIND_CONSTANT_BUFFER; d.ByteWidth = 120; }), true),
         E_INVALIDARG},
        {"sampler, linear clamp", sampler([](auto&) {}), S_OK},
        {"sampler, no description", [this] { return device_->CreateSamplerState(nullptr, nullptr); }, E_INVALIDARG},
        {"sampler, unknown filter", sampler([](auto& d) { StoreRaw(d.Filter, 0x99); }), E_INVALIDARG},
        {"sampler, unknown comparison", sampler([](auto& d) { StoreRaw(d.ComparisonFunc, 0x1000); }), E_INVALIDARG},
        {"sampler, address mode 0", sampler([](auto& d) { d.AddressU = D3D11_TEXTURE_ADDRESS_MODE(0); }),
         E_INVALIDARG},
        {"sampler, anisotropy 17", sampler([](auto& d) { d.MaxAnisotropy = 17; }), E_INVALIDARG},
        {"blend, source alpha", blend([](auto&) {}), S_OK},
        {"blend, disabled entries left zero", blend([](auto& d) { d.RenderTarget[0] = {}; }), S_OK},
        {"blend, colour factor for alpha",
         blend([](auto& d) { d.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_SRC_COLOR; }), E_INVALIDARG},
        {"blend, zero entry used independently",
         blend([](auto& d) { d.IndependentBlendEnable = TRUE; d.RenderTarget[1].BlendEnable = TRUE; }),
         E_INVALIDARG},
        {"blend, write mask above 15", blend([](auto& d) { d.RenderTarget[0].RenderTargetWriteMask = 0x10; }),
         E_INVALIDARG},
        {"vertex shader", vertexShader(VertexShaderCode, VertexShaderCodeLength), S_OK},
        {"vertex shader from pixel bytecode", vertexShader(PixelShaderCode, PixelShaderCodeLength), E_INVALIDARG},
        {"vertex shader, truncated", vertexShader(VertexShaderCode, VertexShaderCodeLength / 2), E_INVALIDARG},
        {"vertex shader, corrupted", vertexShader(corrupted.data(), corrupted.size()), E_INVALIDARG},
        {"vertex shader, no bytecode", vertexShader(nullptr, 0), E_INVALIDARG},
        {"pixel shader", pixelShader(PixelShaderCode, PixelShaderCodeLength), S_OK},
        {"pixel shader from vertex bytecode", pixelShader(VertexShaderCode, VertexShaderCodeLength), E_INVALIDARG},
    });
}

TEST_F(ValidationTest, InputLayoutAgainstTheVertexShaderSignature) {
    const auto layout = [this](std::vector<D3D11_INPUT_ELEMENT_DESC> elements) {
        return [this, elements] {
            ComPtr<ID3D11InputLayout> created;
            return device_->CreateInputLayout(elements.data(), static_cast<UINT>(elements.size()), VertexShaderCode,
                                              VertexShaderCodeLength, created.GetAddressOf());
        };
    };
    const D3D11_INPUT_ELEMENT_DESC position{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0,
                                            D3D11_INPUT_PER_VERTEX_DATA, 0};
    const D3D11_INPUT_ELEMENT_DESC texcoord{"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12,
                                            D3D11_INPUT_PER_VERTEX_DATA, 0};
    const auto with = [](D3D11_INPUT_ELEMENT_DESC element, auto change) {
        change(element);
        return element;
    };
    RunCases({
        {"the quad layout", layout({position, texcoord}), S_OK},
        {"semantics in other case and order",
         layout({with(texcoord, [](auto& e) { e.SemanticName = "texcoord"; }), position}), S_OK},
        {"four position components, appended", layout({with(position, [](auto& e) {
                                                          e.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
                                                      }),
                                                      with(texcoord, [](auto& e) {
                                                          e.AlignedByteOffset = D3D11_APPEND_ALIGNED_ELEMENT;
                                                      })}),
         S_OK},
        {"an extra element the shader does not read",
         layout({position, texcoord, with(texcoord, [](auto& e) { e.SemanticName = "COLOR"; e.AlignedByteOffset = 20; })}),
         S_OK},
        {"texture coordinate missing", layout({position}), E_INVALIDARG},
        {"wrong semantic index", layout({position, with(texcoord, [](auto& e) { e.SemanticIndex = 1; })}),
         E_INVALIDARG},
        {"same semantic twice", layout({position, texcoord, texcoord}), E_INVALIDARG},
        {"unknown element format", layout({position, with(texcoord, [](auto& e) { e.Format = DXGI_FORMAT_UNKNOWN; })}),
         E_INVALIDARG},
        {"unknown slot class", layout({position, with(texcoord, [](auto& e) { StoreRaw(e.InputSlotClass, 7); })}),
         E_INVALIDARG},
        {"misaligned offset", layout({position, with(texcoord, [](auto& e) { e.AlignedByteOffset = 13; })}),
         E_INVALIDARG},
        {"slot 32", layout({position, with(texcoord, [](auto& e) { e.InputSlot = 32; })}), E_INVALIDARG},
        {"per-vertex data with a step rate",
         layout({position, with(texcoord, [](auto& e) { e.InstanceDataStepRate = 1; })}), E_INVALIDARG},
        {"no semantic name", layout({position, with(texcoord, [](auto& e) { e.SemanticName = nullptr; })}),
         E_INVALIDARG},
        {"pixel shader bytecode",
         [this, position, texcoord] {
             const D3D11_INPUT_ELEMENT_DESC elements[2] = {position, texcoord};
             ComPtr<ID3D11InputLayout> created;
             return device_->CreateInputLayout(elements, 2, PixelShaderCode, PixelShaderCodeLength,
                                               created.GetAddressOf());
         },
         E_INVALIDARG},
    });
}

TEST_F(ValidationTest, EveryCreateCallFailsWhenPlanned) {
    const D3D11_TEXTURE2D_DESC desc = TextureDesc(4, 4);
    ComPtr<ID3D11Texture2D> texture;
    host_->Faults().FailCall("ID3D11Device::CreateTexture2D", 1, E_OUTOFMEMORY);
    EXPECT_EQ(device_->CreateTexture2D(&desc, nullptr, texture.GetAddressOf()), E_OUTOFMEMORY);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(device_->CreateTexture2D(&desc, nullptr, texture.GetAddressOf()), S_OK);

    ComPtr<ID3D11ShaderResourceView> view;
    host_->Faults().FailCall("ID3D11Device::CreateShaderResourceView", 1, DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(device_->CreateShaderResourceView(texture.Get(), nullptr, view.GetAddressOf()),
              DXGI_ERROR_DEVICE_REMOVED);
    ComPtr<ID3D11PixelShader> shader;
    host_->Faults().FailCall("ID3D11Device::CreatePixelShader", 1, E_OUTOFMEMORY);
    EXPECT_EQ(device_->CreatePixelShader(PixelShaderCode, PixelShaderCodeLength, nullptr, shader.GetAddressOf()),
              E_OUTOFMEMORY);
    EXPECT_EQ(host_->Faults().CallCount("ID3D11Device::CreatePixelShader"), 1u);
}

}  // namespace
}  // namespace graphics_test
