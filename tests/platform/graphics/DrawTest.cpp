// Draw from the bound state to the rasterizer: the quad of the shader
// programs copies a texture exactly, blending follows the bound state, and
// an incomplete pipeline draws nothing.
#include <functional>
#include <string>

#include "GraphicsFixture.h"
#include "SwizzlePixelShader.h"
#include "d3d11/ImmediateContext.h"

namespace graphics_test {
namespace {

using platform::raster::PathChoice;

class DrawTest : public GraphicsTest {
protected:
    platform::d3d11::ImmediateContext& Context() {
        return *dynamic_cast<platform::d3d11::ImmediateContext*>(context_.Get());
    }
    void Clear(ID3D11Texture2D* target, const float colour[4]) {
        ComPtr<ID3D11RenderTargetView> view;
        ASSERT_EQ(device_->CreateRenderTargetView(target, nullptr, view.GetAddressOf()), S_OK);
        context_->ClearRenderTargetView(view.Get(), colour);
    }
};

TEST_F(DrawTest, QuadCopiesTheTextureExactlyTopLeftAtTopLeftOnBothPaths) {
    const Pixels source = Pattern(37, 23);
    const ComPtr<ID3D11Texture2D> texture = MakeTexture(source);
    for (PathChoice choice : {PathChoice::Automatic, PathChoice::GeneralOnly}) {
        SCOPED_TRACE(choice == PathChoice::Automatic ? "automatic" : "general path");
        const ComPtr<ID3D11Texture2D> target = MakeTexture(TextureDesc(37, 23, D3D11_BIND_RENDER_TARGET));
        BindQuadPipeline(texture.Get(), target.Get());
        Context().Pipeline().Rasterizer().SetPathChoice(choice);
        DrawVertices(Quad(-1, 1, 1, -1));

        const platform::raster::DrawReport& report = Context().LastDrawReport();
        EXPECT_EQ(report.status, platform::raster::DrawStatus::Drawn);
        EXPECT_EQ(report.fastQuads, choice == PathChoice::Automatic ? 1u : 0u);
        const Pixels drawn = ReadBack(target.Get());
        for (UINT y = 0; y < source.height; ++y) {
            for (UINT x = 0; x < source.width; ++x) {
                ASSERT_EQ(drawn.At(x, y), source.At(x, y)) << "at " << x << ", " << y;
            }
        }
    }
}

TEST_F(DrawTest, InterpretedPixelShaderRunsForEveryPixel) {
    const Pixels source = Pattern(16, 8);
    const ComPtr<ID3D11Texture2D> texture = MakeTexture(source);
    const ComPtr<ID3D11Texture2D> target = MakeTexture(TextureDesc(16, 8, D3D11_BIND_RENDER_TARGET));
    BindQuadPipeline(texture.Get(), target.Get());
    ComPtr<ID3D11PixelShader> swizzle;
    ASSERT_EQ(device_->CreatePixelShader(SwizzlePixelShaderCode, SwizzlePixelShaderCodeLength, nullptr,
                                         swizzle.GetAddressOf()),
              S_OK);
    context_->PSSetShader(swizzle.Get(), nullptr, 0);
    DrawVertices(Quad(-1, 1, 1, -1));

    EXPECT_EQ(Context().LastDrawReport().fastQuads, 0u);
    const Pixels drawn = ReadBack(target.Get());
    for (UINT y = 0; y < source.height; ++y) {
        for (UINT x = 0; x < source.width; ++x) {
            const uint32_t texel = source.At(x, y);
            const uint32_t swapped = (texel & 0xFF00FF00u) | (texel >> 16 & 0xFF) | (texel & 0xFF) << 16;
            ASSERT_EQ(drawn.At(x, y), swapped) << "at " << x << ", " << y;
        }
    }
}

TEST_F(DrawTest, BlendStateAppliesUntilReplaced) {
    const Pixels half{2, 2, std::vector<uint32_t>(4, 0x80FF0000u)};  // red at alpha 128
    const ComPtr<ID3D11Texture2D> texture = MakeTexture(half);
    const ComPtr<ID3D11Texture2D> target = MakeTexture(TextureDesc(2, 2, D3D11_BIND_RENDER_TARGET));
    BindQuadPipeline(texture.Get(), target.Get());
    D3D11_BLEND_DESC desc{};
    desc.RenderTarget[0] = D3D11_RENDER_TARGET_BLEND_DESC{TRUE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA,
                                                          D3D11_BLEND_OP_ADD, D3D11_BLEND_ONE, D3D11_BLEND_ZERO,
                                                          D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL};
    ComPtr<ID3D11BlendState> blend;
    ASSERT_EQ(device_->CreateBlendState(&desc, blend.GetAddressOf()), S_OK);
    const float factor[4] = {0, 0, 0, 0};
    const float white[4] = {1, 1, 1, 1};

    Clear(target.Get(), white);
    context_->OMSetBlendState(blend.Get(), factor, 0xFFFFFFFF);
    blend.Reset();  // the context keeps it
    DrawVertices(Quad(-1, 1, 1, -1));
    const uint32_t blended = ReadBack(target.Get()).At(1, 1);
    EXPECT_EQ(blended >> 24, 0x80u) << std::hex << blended;     // alpha: ONE, ZERO
    EXPECT_EQ(blended >> 16 & 0xFF, 0xFFu) << std::hex << blended;
    EXPECT_NEAR(int(blended >> 8 & 0xFF), 127, 1) << std::hex << blended;
    EXPECT_NEAR(int(blended & 0xFF), 127, 1) << std::hex << blended;

    Clear(target.Get(), white);
    context_->OMSetBlendState(nullptr, factor, 0xFFFFFFFF);
    DrawVertices(Quad(-1, 1, 1, -1));
    EXPECT_EQ(ReadBack(target.Get()).At(1, 1), 0x80FF0000u);
}

TEST_F(DrawTest, IncompleteOrMismatchedPipelineDrawsNothing) {
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const struct {
        std::string missing;
        std::function<void(ID3D11DeviceContext*)> spoil;
        std::vector<QuadVertex> vertices;
    } cases[] = {
        {"input layout", [](ID3D11DeviceContext* c) { c->IASetInputLayout(nullptr); }, Quad(-1, 1, 1, -1)},
        {"vertex shader", [](ID3D11DeviceContext* c) { c->VSSetShader(nullptr, nullptr, 0); }, Quad(-1, 1, 1, -1)},
        {"pixel shader", [](ID3D11DeviceContext* c) { c->PSSetShader(nullptr, nullptr, 0); }, Quad(-1, 1, 1, -1)},
        {"render target", [](ID3D11DeviceContext* c) { c->OMSetRenderTargets(0, nullptr, nullptr); },
         Quad(-1, 1, 1, -1)},
        {"viewport", [](ID3D11DeviceContext* c) { c->RSSetViewports(0, nullptr); }, Quad(-1, 1, 1, -1)},
        {"triangle list",
         [](ID3D11DeviceContext* c) { c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINELIST); },
         Quad(-1, 1, 1, -1)},
        {"a whole triangle", [](ID3D11DeviceContext*) {}, {QuadVertex{-1, 1, 0, 0, 0}, QuadVertex{1, 1, 0, 1, 0}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE("without " + row.missing);
        const ComPtr<ID3D11Texture2D> texture = MakeTexture(Pattern(4, 4));
        const ComPtr<ID3D11Texture2D> target = MakeTexture(TextureDesc(4, 4, D3D11_BIND_RENDER_TARGET));
        Clear(target.Get(), grey);
        const uint32_t cleared = ReadBack(target.Get()).At(0, 0);
        BindQuadPipeline(texture.Get(), target.Get());
        row.spoil(context_.Get());
        DrawVertices(row.vertices);
        for (uint32_t pixel : ReadBack(target.Get()).values) ASSERT_EQ(pixel, cleared);
    }
}

TEST_F(DrawTest, VertexCountBeyondTheBuffersDrawsWhatTheyHold) {
    const Pixels source = Pattern(8, 8);
    const ComPtr<ID3D11Texture2D> texture = MakeTexture(source);
    const ComPtr<ID3D11Texture2D> target = MakeTexture(TextureDesc(8, 8, D3D11_BIND_RENDER_TARGET));
    BindQuadPipeline(texture.Get(), target.Get());
    DrawVertices(Quad(-1, 1, 1, -1));
    // Vertices past the buffer read as zero and make triangles without area.
    context_->Draw(0xFFFFFFF0u, 0);
    EXPECT_EQ(Context().LastDrawReport().status, platform::raster::DrawStatus::Drawn);
    EXPECT_EQ(ReadBack(target.Get()).values, source.values);
}

TEST_F(DrawTest, UnboundTextureSamplesAsTransparentBlack) {
    const ComPtr<ID3D11Texture2D> texture = MakeTexture(Pattern(4, 4));
    const ComPtr<ID3D11Texture2D> target = MakeTexture(TextureDesc(4, 4, D3D11_BIND_RENDER_TARGET));
    const float white[4] = {1, 1, 1, 1};
    Clear(target.Get(), white);
    BindQuadPipeline(texture.Get(), target.Get());
    ID3D11ShaderResourceView* none = nullptr;
    context_->PSSetShaderResources(0, 1, &none);
    DrawVertices(Quad(-1, 1, 1, -1));
    for (uint32_t pixel : ReadBack(target.Get()).values) ASSERT_EQ(pixel, 0u);
}

}  // namespace
}  // namespace graphics_test
