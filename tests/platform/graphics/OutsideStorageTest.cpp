// Textures made over storage from outside the device (a host's frame
// buffer) whose fourth byte is garbage: every way the device reads them sees
// alpha 0xFF, so they draw and copy exactly as the same image made opaque in
// a texture of the device's own; the storage lives as long as its textures.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "GraphicsFixture.h"
#include "SwizzlePixelShader.h"
#include "d3d11/DxgiInterop.h"
#include "d3d11/ImmediateContext.h"

namespace graphics_test {
namespace {

using platform::PixelBlock;
using platform::SharedPixelBlock;
using platform::raster::PathChoice;

constexpr UINT kWidth = 37;
constexpr UINT kHeight = 23;

// Storage holding `pixels` at a pitch of its own, each fourth byte garbage.
SharedPixelBlock GarbledStorage(const Pixels& pixels) {
    const uint32_t pitch = pixels.width * 4 + 8;
    auto bytes = std::make_shared<std::vector<uint8_t>>(size_t{pitch} * pixels.height);
    for (UINT y = 0; y < pixels.height; ++y) {
        for (UINT x = 0; x < pixels.width; ++x) {
            const uint32_t garbage = ((x * 37 + y * 11) & 0x7F) << 24;
            const uint32_t word = (pixels.At(x, y) & 0x00FFFFFFu) | garbage;
            std::memcpy(bytes->data() + size_t{y} * pitch + size_t{x} * 4, &word, 4);
        }
    }
    PixelBlock block{bytes->data(), pitch, pixels.width, pixels.height};
    return SharedPixelBlock{block, std::move(bytes)};
}

Pixels Opaque(Pixels pixels) {
    for (uint32_t& value : pixels.values) value |= 0xFF000000u;
    return pixels;
}

class OutsideStorageTest : public GraphicsTest {
protected:
    platform::d3d11::ImmediateContext& Context() {
        return *dynamic_cast<platform::d3d11::ImmediateContext*>(context_.Get());
    }
    ComPtr<ID3D11Texture2D> MakeOver(SharedPixelBlock storage, UINT bind = D3D11_BIND_SHADER_RESOURCE) {
        ComPtr<ID3D11Texture2D> texture;
        EXPECT_EQ(platform::d3d11::interop::CreateTextureOver(device_.Get(), TextureDesc(kWidth, kHeight, bind),
                                                              std::move(storage), texture),
                  S_OK);
        return texture;
    }
    // `source` drawn into a fresh target of `width` x `height` on `choice`,
    // with the quad shader or the interpreted swizzle shader.
    Pixels Draw(ID3D11Texture2D* source, UINT width, UINT height, PathChoice choice, bool swizzle) {
        const ComPtr<ID3D11Texture2D> target = MakeTexture(TextureDesc(width, height, D3D11_BIND_RENDER_TARGET));
        BindQuadPipeline(source, target.Get());
        if (swizzle) {
            ComPtr<ID3D11PixelShader> shader;
            EXPECT_EQ(device_->CreatePixelShader(SwizzlePixelShaderCode, SwizzlePixelShaderCodeLength, nullptr,
                                                 shader.GetAddressOf()),
                      S_OK);
            context_->PSSetShader(shader.Get(), nullptr, 0);
        }
        Context().Pipeline().Rasterizer().SetPathChoice(choice);
        DrawVertices(Quad(-1, 1, 1, -1));
        return ReadBack(target.Get());
    }
};

TEST_F(OutsideStorageTest, DrawsAndCopiesAsTheOpaqueImage) {
    const Pixels image = Pattern(kWidth, kHeight);
    const ComPtr<ID3D11Texture2D> outside = MakeOver(GarbledStorage(image));
    const ComPtr<ID3D11Texture2D> own = MakeTexture(Opaque(image));
    ASSERT_TRUE(outside && own);

    D3D11_TEXTURE2D_DESC desc{};
    outside->GetDesc(&desc);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
    platform::d3d11::interop::TexturePixels pixels;
    ASSERT_TRUE(platform::d3d11::interop::ReadPixels(outside.Get(), pixels));
    EXPECT_EQ(pixels.layout, platform::raster::PixelLayout::B8G8R8X8);

    const struct {
        std::string name;
        UINT width, height;
        PathChoice choice;
        bool swizzle;
        uint32_t fastQuads;  // drawing from the outside texture
    } draws[] = {
        {"1:1, texel copy", kWidth, kHeight, PathChoice::Automatic, false, 1},
        {"1:1, general path", kWidth, kHeight, PathChoice::GeneralOnly, false, 0},
        {"stretched, general path", 61, 17, PathChoice::GeneralOnly, false, 0},
        {"stretched, scaled kernels", 61, 17, PathChoice::Automatic, false, 1},
        {"interpreted shader", kWidth, kHeight, PathChoice::Automatic, true, 0},
    };
    for (const auto& d : draws) {
        SCOPED_TRACE(d.name);
        const Pixels expected = Draw(own.Get(), d.width, d.height, d.choice, d.swizzle);
        const Pixels drawn = Draw(outside.Get(), d.width, d.height, d.choice, d.swizzle);
        EXPECT_EQ(Context().LastDrawReport().fastQuads, d.fastQuads);
        EXPECT_EQ(drawn.values, expected.values);
    }

    // Through CopyResource and a mapped staging texture, and through a box
    // into a texture of the device's own.
    EXPECT_EQ(ReadBack(outside.Get()).values, Opaque(image).values);
    const ComPtr<ID3D11Texture2D> region = MakeTexture(TextureDesc(kWidth, kHeight));
    const D3D11_BOX box{3, 2, 0, 30, 20, 1};
    context_->CopySubresourceRegion(region.Get(), 0, 5, 1, 0, outside.Get(), 0, &box);
    const Pixels copied = ReadBack(region.Get());
    for (UINT y = 0; y < 18; ++y) {
        for (UINT x = 0; x < 27; ++x) {
            ASSERT_EQ(copied.At(5 + x, 1 + y), Opaque(image).At(3 + x, 2 + y)) << "at " << x << ", " << y;
        }
    }
}

TEST_F(OutsideStorageTest, BlendingReadsItsAlphaAsOpaqueWhenItIsTheTarget) {
    // Source alpha 0: DEST_ALPHA as the source factor leaves the source
    // whole where the target reads as opaque.
    const Pixels red{kWidth, kHeight, std::vector<uint32_t>(kWidth * kHeight, 0x00FF0000u)};
    const ComPtr<ID3D11Texture2D> source = MakeTexture(red);
    const Pixels black{kWidth, kHeight, std::vector<uint32_t>(kWidth * kHeight, 0x00000000u)};
    const ComPtr<ID3D11Texture2D> target = MakeOver(GarbledStorage(black), D3D11_BIND_RENDER_TARGET);
    BindQuadPipeline(source.Get(), target.Get());
    D3D11_BLEND_DESC desc{};
    desc.RenderTarget[0] = D3D11_RENDER_TARGET_BLEND_DESC{TRUE, D3D11_BLEND_DEST_ALPHA, D3D11_BLEND_ZERO,
                                                          D3D11_BLEND_OP_ADD, D3D11_BLEND_ONE, D3D11_BLEND_ZERO,
                                                          D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL};
    ComPtr<ID3D11BlendState> blend;
    ASSERT_EQ(device_->CreateBlendState(&desc, blend.GetAddressOf()), S_OK);
    const float factor[4] = {0, 0, 0, 0};
    context_->OMSetBlendState(blend.Get(), factor, 0xFFFFFFFF);
    DrawVertices(Quad(-1, 1, 1, -1));
    EXPECT_EQ(ReadBack(target.Get()).At(4, 4), 0xFFFF0000u);
}

TEST_F(OutsideStorageTest, StorageLivesAsLongAsItsTextures) {
    SharedPixelBlock storage = GarbledStorage(Pattern(kWidth, kHeight));
    const std::weak_ptr<void> owner = storage.owner;
    ComPtr<ID3D11Texture2D> texture = MakeOver(std::move(storage));
    ComPtr<IDXGIResource> resource;
    ASSERT_EQ(texture.As(&resource), S_OK);
    texture.Reset();
    EXPECT_FALSE(owner.expired());
    resource.Reset();
    EXPECT_TRUE(owner.expired());
}

TEST_F(OutsideStorageTest, StorageThatDoesNotHoldTheTextureIsRefused) {
    const struct {
        std::string name;
        std::function<void(D3D11_TEXTURE2D_DESC&, PixelBlock&)> spoil;
    } cases[] = {
        {"no pixels", [](D3D11_TEXTURE2D_DESC&, PixelBlock& b) { b.data = nullptr; }},
        {"narrower", [](D3D11_TEXTURE2D_DESC&, PixelBlock& b) { b.width -= 1; }},
        {"lower", [](D3D11_TEXTURE2D_DESC&, PixelBlock& b) { b.height -= 1; }},
        {"rows too short", [](D3D11_TEXTURE2D_DESC&, PixelBlock& b) { b.rowPitch = b.width * 4 - 4; }},
        {"other format", [](D3D11_TEXTURE2D_DESC& d, PixelBlock&) { d.Format = DXGI_FORMAT_R8G8B8A8_UNORM; }},
        {"shared", [](D3D11_TEXTURE2D_DESC& d, PixelBlock&) { d.MiscFlags = D3D11_RESOURCE_MISC_SHARED; }},
        {"invalid description", [](D3D11_TEXTURE2D_DESC& d, PixelBlock&) { d.MipLevels = 2; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedPixelBlock storage = GarbledStorage(Pattern(kWidth, kHeight));
        D3D11_TEXTURE2D_DESC desc = TextureDesc(kWidth, kHeight);
        c.spoil(desc, storage.pixels);
        ComPtr<ID3D11Texture2D> texture;
        EXPECT_EQ(platform::d3d11::interop::CreateTextureOver(device_.Get(), desc, storage, texture), E_INVALIDARG);
        EXPECT_FALSE(texture);
    }
}

}  // namespace
}  // namespace graphics_test
