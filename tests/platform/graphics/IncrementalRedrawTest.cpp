// A quad drawn again into the same target redraws only what changed since:
// seeded random sequences of source writes, target writes and pointer quads
// must leave the target exactly as a full draw of every frame does.
#include <random>
#include <string>

#include "GraphicsFixture.h"
#include "d3d11/ImmediateContext.h"
#include "d3d11/DxgiInterop.h"

namespace graphics_test {
namespace {

struct UV {
    float u, v;
};

// The full-target quad with the given texture coordinates at its corners.
std::vector<QuadVertex> Covering(UV topLeft, UV topRight, UV bottomRight, UV bottomLeft) {
    const QuadVertex tl{-1, 1, 0, topLeft.u, topLeft.v};
    const QuadVertex tr{1, 1, 0, topRight.u, topRight.v};
    const QuadVertex br{1, -1, 0, bottomRight.u, bottomRight.v};
    const QuadVertex bl{-1, -1, 0, bottomLeft.u, bottomLeft.v};
    return {bl, tl, br, br, tl, tr};
}

struct Mapping {
    const char* name;
    UINT width;
    UINT height;
    std::vector<QuadVertex> quad;
};

constexpr UINT kSourceWidth = 64;
constexpr UINT kSourceHeight = 48;

std::vector<Mapping> Mappings() {
    const auto straight = Covering({0, 0}, {1, 0}, {1, 1}, {0, 1});
    return {
        {"scaled down", 40, 30, straight},
        {"scaled down unevenly", 47, 29, straight},
        {"scaled up", 100, 75, straight},
        {"one to one", kSourceWidth, kSourceHeight, straight},
        {"mirrored", kSourceWidth, kSourceHeight, Covering({1, 0}, {0, 0}, {0, 1}, {1, 1})},
        {"turned 90 degrees", kSourceHeight, kSourceWidth, Covering({0, 1}, {0, 0}, {1, 0}, {1, 1})},
        {"turned 270 degrees", kSourceHeight, kSourceWidth, Covering({1, 0}, {1, 1}, {0, 1}, {0, 0})},
    };
}

class IncrementalRedrawTest : public GraphicsTest {
protected:
    platform::d3d11::IncrementalRedraw& Incremental() {
        return dynamic_cast<platform::d3d11::ImmediateContext*>(context_.Get())->Pipeline().Incremental();
    }

    ComPtr<ID3D11ShaderResourceView> ViewOf(ID3D11Texture2D* texture) {
        ComPtr<ID3D11ShaderResourceView> view;
        EXPECT_EQ(device_->CreateShaderResourceView(texture, nullptr, view.GetAddressOf()), S_OK);
        return view;
    }

    ComPtr<ID3D11BlendState> SourceOver() {
        D3D11_BLEND_DESC desc{};
        D3D11_RENDER_TARGET_BLEND_DESC& target = desc.RenderTarget[0];
        target.BlendEnable = TRUE;
        target.SrcBlend = D3D11_BLEND_SRC_ALPHA;
        target.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
        target.BlendOp = D3D11_BLEND_OP_ADD;
        target.SrcBlendAlpha = D3D11_BLEND_ONE;
        target.DestBlendAlpha = D3D11_BLEND_ZERO;
        target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
        target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
        ComPtr<ID3D11BlendState> state;
        EXPECT_EQ(device_->CreateBlendState(&desc, state.GetAddressOf()), S_OK);
        return state;
    }

    // Random opaque pixels.
    static Pixels Noise(UINT width, UINT height, std::mt19937& random, uint32_t alphaMask = 0xFF000000u) {
        Pixels pixels{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
        for (uint32_t& value : pixels.values) value = static_cast<uint32_t>(random()) | alphaMask;
        return pixels;
    }

    void CopyPatch(ID3D11Texture2D* into, UINT intoWidth, UINT intoHeight, std::mt19937& random) {
        const UINT width = 1 + random() % 12;
        const UINT height = 1 + random() % 12;
        const ComPtr<ID3D11Texture2D> patch = MakeTexture(Noise(width, height, random));
        // May hang over the right and bottom edges: the copy is cut there.
        context_->CopySubresourceRegion(into, 0, random() % intoWidth, random() % intoHeight, 0, patch.Get(), 0,
                                        nullptr);
    }

    // One frame: the covering quad, then maybe the pointer on top.
    void DrawFrame(ID3D11Texture2D* source, ID3D11Texture2D* target, const Mapping& mapping,
                   ID3D11ShaderResourceView* pointer, ID3D11BlendState* blend, int pointerX, int pointerY) {
        BindQuadPipeline(source, target);
        context_->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
        DrawVertices(mapping.quad);
        if (pointer == nullptr) return;
        context_->PSSetShaderResources(0, 1, &pointer);
        context_->OMSetBlendState(blend, nullptr, 0xFFFFFFFFu);
        const auto x = [&](int pixel) { return 2.0f * float(pixel) / float(mapping.width) - 1.0f; };
        const auto y = [&](int pixel) { return 1.0f - 2.0f * float(pixel) / float(mapping.height); };
        DrawVertices(Quad(x(pointerX), y(pointerY), x(pointerX + 8), y(pointerY + 8)));
    }
};

TEST_F(IncrementalRedrawTest, RandomWritesAndPointerGiveTheFullDrawsPixels) {
    const ComPtr<ID3D11BlendState> blend = SourceOver();
    for (const Mapping& mapping : Mappings()) {
        for (bool withPointer : {false, true}) {
            SCOPED_TRACE(std::string(mapping.name) + (withPointer ? ", with pointer" : ""));
            std::mt19937 random(1234);
            const ComPtr<ID3D11Texture2D> source =
                MakeTexture(Pattern(kSourceWidth, kSourceHeight), D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET);
            const D3D11_TEXTURE2D_DESC targetDesc = TextureDesc(mapping.width, mapping.height, D3D11_BIND_RENDER_TARGET);
            const ComPtr<ID3D11Texture2D> partial = MakeTexture(targetDesc);
            const ComPtr<ID3D11Texture2D> whole = MakeTexture(targetDesc);
            // Half transparent, so what lies under the pointer matters.
            const ComPtr<ID3D11Texture2D> pointerTexture = MakeTexture(Noise(8, 8, random, 0x80000000u));
            const ComPtr<ID3D11ShaderResourceView> pointer = withPointer ? ViewOf(pointerTexture.Get()) : nullptr;
            ComPtr<ID3D11RenderTargetView> sourceTarget;
            ASSERT_EQ(device_->CreateRenderTargetView(source.Get(), nullptr, sourceTarget.GetAddressOf()), S_OK);
            const uint64_t partialBefore = Incremental().PartialDraws();

            for (int frame = 0; frame < 120; ++frame) {
                SCOPED_TRACE("frame " + std::to_string(frame));
                switch (random() % 8) {
                    case 0:  // more writes than the log keeps
                        for (int i = 0; i < 70; ++i) CopyPatch(source.Get(), kSourceWidth, kSourceHeight, random);
                        break;
                    case 1: {  // a write to both targets that the next frame must cover again
                        const ComPtr<ID3D11Texture2D> patch = MakeTexture(Noise(5, 5, random));
                        const UINT x = random() % mapping.width;
                        const UINT y = random() % mapping.height;
                        context_->CopySubresourceRegion(partial.Get(), 0, x, y, 0, patch.Get(), 0, nullptr);
                        context_->CopySubresourceRegion(whole.Get(), 0, x, y, 0, patch.Get(), 0, nullptr);
                        break;
                    }
                    case 2: {
                        const float colour[4] = {float(random() % 256) / 255.0f, 0.5f, 0.25f, 1.0f};
                        if (random() % 4 == 0) context_->ClearRenderTargetView(sourceTarget.Get(), colour);
                        break;
                    }
                    case 3:  // nothing changed
                        break;
                    default:
                        for (UINT i = 0, n = 1 + random() % 3; i < n; ++i) {
                            CopyPatch(source.Get(), kSourceWidth, kSourceHeight, random);
                        }
                }
                const int pointerX = static_cast<int>(random() % (mapping.width + 8)) - 4;
                const int pointerY = static_cast<int>(random() % (mapping.height + 8)) - 4;
                Incremental().SetEnabled(true);
                DrawFrame(source.Get(), partial.Get(), mapping, pointer.Get(), blend.Get(), pointerX, pointerY);
                Incremental().SetEnabled(false);
                DrawFrame(source.Get(), whole.Get(), mapping, pointer.Get(), blend.Get(), pointerX, pointerY);
                const Pixels expected = ReadBack(whole.Get());
                const Pixels drawn = ReadBack(partial.Get());
                for (UINT y = 0; y < expected.height; ++y) {
                    for (UINT x = 0; x < expected.width; ++x) {
                        ASSERT_EQ(drawn.At(x, y), expected.At(x, y)) << "at " << x << ", " << y;
                    }
                }
            }
            // Most frames took the partial path, or the comparison proves little.
            EXPECT_GT(Incremental().PartialDraws() - partialBefore, 50u);
            Incremental().SetEnabled(true);
        }
    }
}

// Writes that bypass the context's copies and draws: a mapped texture and
// the raw storage that host duplication fills.
TEST_F(IncrementalRedrawTest, WritesThroughMapsAndRawStorageAreRedrawn) {
    std::mt19937 random(99);
    const D3D11_TEXTURE2D_DESC dynamicDesc = TextureDesc(kSourceWidth, kSourceHeight, D3D11_BIND_SHADER_RESOURCE,
                                                         D3D11_USAGE_DYNAMIC, D3D11_CPU_ACCESS_WRITE);
    const ComPtr<ID3D11Texture2D> source = MakeTexture(dynamicDesc);
    const ComPtr<ID3D11Texture2D> target = MakeTexture(TextureDesc(40, 30, D3D11_BIND_RENDER_TARGET));
    const Mapping mapping = Mappings().front();
    const auto draw = [&] {
        BindQuadPipeline(source.Get(), target.Get());
        DrawVertices(mapping.quad);
    };
    const auto expectFullDrawsPixels = [&] {
        const Pixels drawn = ReadBack(target.Get());
        const ComPtr<ID3D11Texture2D> fresh = MakeTexture(TextureDesc(40, 30, D3D11_BIND_RENDER_TARGET));
        BindQuadPipeline(source.Get(), fresh.Get());
        DrawVertices(mapping.quad);
        EXPECT_EQ(ReadBack(fresh.Get()).values, drawn.values);
    };
    draw();
    draw();
    const uint64_t partialBefore = Incremental().PartialDraws();

    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(context_->Map(source.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
    static_cast<uint32_t*>(mapped.pData)[5] = 0xFF123456u;
    context_->Unmap(source.Get(), 0);
    draw();
    expectFullDrawsPixels();

    platform::d3d11::interop::TextureWrite write(source.Get());
    ASSERT_TRUE(write.IsOpen());
    reinterpret_cast<uint32_t*>(write.Pixels().data + 20 * write.Pixels().rowPitch)[30] =
        static_cast<uint32_t>(random());
    write.Written(RECT{30, 20, 31, 21});
    draw();
    expectFullDrawsPixels();
    EXPECT_EQ(Incremental().PartialDraws() - partialBefore, 1u) << "the logged pixel alone is redrawn";

    // Nothing written: a partial draw of nothing.
    draw();
    expectFullDrawsPixels();
    EXPECT_EQ(Incremental().PartialDraws() - partialBefore, 2u);
}

}  // namespace
}  // namespace graphics_test
