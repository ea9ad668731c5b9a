// Copies between textures with the runtime's box rules, and mapping staging
// textures for the CPU with their row pitch.
#include <optional>
#include <string>

#include "GraphicsFixture.h"

namespace graphics_test {
namespace {

class CopyAndMapTest : public GraphicsTest {};

Pixels Filled(UINT width, UINT height, uint32_t value) {
    return Pixels{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, value)};
}

// `expected` with the source rectangle (left, top, width, height) placed at (x, y).
void Place(Pixels& expected, const Pixels& source, UINT left, UINT top, UINT width, UINT height, UINT x, UINT y) {
    for (UINT row = 0; row < height; ++row) {
        for (UINT column = 0; column < width; ++column) {
            expected.values[static_cast<size_t>(y + row) * expected.width + x + column] =
                source.At(left + column, top + row);
        }
    }
}

TEST_F(CopyAndMapTest, RegionCopiesFollowTheBoxRules) {
    struct Copied {
        UINT left, top, width, height;
    };
    const struct {
        std::string name;
        std::optional<D3D11_BOX> box;
        UINT x, y;
        std::optional<Copied> copied;  // none: nothing changes
    } cases[] = {
        {"whole source", std::nullopt, 0, 0, Copied{0, 0, 8, 6}},
        {"inner box", D3D11_BOX{2, 1, 0, 5, 4, 1}, 3, 2, Copied{2, 1, 3, 3}},
        {"destination takes what fits", D3D11_BOX{0, 0, 0, 8, 6, 1}, 5, 4, Copied{0, 0, 3, 2}},
        {"empty box", D3D11_BOX{3, 1, 0, 3, 4, 1}, 0, 0, std::nullopt},
        {"inverted box", D3D11_BOX{5, 1, 0, 2, 4, 1}, 0, 0, std::nullopt},
        {"box past the right edge", D3D11_BOX{4, 0, 0, 9, 2, 1}, 0, 0, std::nullopt},
        {"box past the bottom", D3D11_BOX{0, 4, 0, 2, 7, 1}, 0, 0, std::nullopt},
        {"box deeper than one slice", D3D11_BOX{0, 0, 0, 2, 2, 2}, 0, 0, std::nullopt},
        {"destination outside", D3D11_BOX{0, 0, 0, 2, 2, 1}, 8, 0, std::nullopt},
    };
    const Pixels source = Pattern(8, 6);
    const ComPtr<ID3D11Texture2D> from = MakeTexture(source);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const Pixels before = Filled(8, 6, 0x11111111u);
        const ComPtr<ID3D11Texture2D> to = MakeTexture(before);
        context_->CopySubresourceRegion(to.Get(), 0, row.x, row.y, 0, from.Get(), 0, row.box ? &*row.box : nullptr);
        Pixels expected = before;
        if (row.copied) {
            Place(expected, source, row.copied->left, row.copied->top, row.copied->width, row.copied->height, row.x,
                  row.y);
        }
        EXPECT_EQ(ReadBack(to.Get()).values, expected.values);
    }
}

// The runtime drops a copy whose source and destination are one
// subresource unless the driver declares overlapping copies, which ours does
// not: a caller that moves pixels within one texture must go through a
// second one.
TEST_F(CopyAndMapTest, CopyWithinOneSubresourceIsDropped) {
    const Pixels original = Pattern(8, 6);
    const struct {
        const char* name;
        D3D11_BOX box;
        UINT x, y;
    } cases[] = {
        {"down and right, overlapping", {0, 0, 0, 6, 4, 1}, 2, 2},
        {"up and left, overlapping", {2, 2, 0, 8, 6, 1}, 0, 0},
        {"apart", {0, 0, 0, 2, 2, 1}, 6, 4},
    };
    for (const auto& row : cases) {
        const ComPtr<ID3D11Texture2D> texture = MakeTexture(original);
        context_->CopySubresourceRegion(texture.Get(), 0, row.x, row.y, 0, texture.Get(), 0, &row.box);
        EXPECT_EQ(ReadBack(texture.Get()).values, original.values) << row.name;
    }
    const ComPtr<ID3D11Texture2D> texture = MakeTexture(original);
    context_->CopyResource(texture.Get(), texture.Get());
    EXPECT_EQ(ReadBack(texture.Get()).values, original.values) << "a whole copy onto itself";
}

TEST_F(CopyAndMapTest, WholeCopiesNeedOneSizeAndFormat) {
    const Pixels source = Pattern(5, 4);
    const ComPtr<ID3D11Texture2D> from = MakeTexture(source);
    const ComPtr<ID3D11Texture2D> same = MakeTexture(Filled(5, 4, 0));
    const ComPtr<ID3D11Texture2D> smaller = MakeTexture(Filled(4, 4, 0));
    D3D11_TEXTURE2D_DESC rgbaDesc = TextureDesc(5, 4);
    rgbaDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    const ComPtr<ID3D11Texture2D> rgba = MakeTexture(rgbaDesc);

    context_->CopyResource(same.Get(), from.Get());
    EXPECT_EQ(ReadBack(same.Get()).values, source.values);
    context_->CopyResource(smaller.Get(), from.Get());
    EXPECT_EQ(ReadBack(smaller.Get()).values, Filled(4, 4, 0).values);
    context_->CopySubresourceRegion(rgba.Get(), 0, 0, 0, 0, from.Get(), 0, nullptr);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    D3D11_TEXTURE2D_DESC stagingDesc = TextureDesc(5, 4, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
    stagingDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    const ComPtr<ID3D11Texture2D> staging = MakeTexture(stagingDesc);
    context_->CopyResource(staging.Get(), rgba.Get());
    ASSERT_EQ(context_->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    EXPECT_EQ(*static_cast<const uint32_t*>(mapped.pData), 0u) << "formats differ: nothing copied";
    context_->Unmap(staging.Get(), 0);
}

TEST_F(CopyAndMapTest, MappedStagingTextureGivesRowsAtItsPitch) {
    const Pixels source = Pattern(27, 5);
    const ComPtr<ID3D11Texture2D> texture = MakeTexture(source);
    const ComPtr<ID3D11Texture2D> staging =
        MakeTexture(TextureDesc(27, 5, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ));
    context_->CopyResource(staging.Get(), texture.Get());

    ComPtr<IDXGISurface> surface;
    ASSERT_EQ(staging.As(&surface), S_OK);
    DXGI_MAPPED_RECT mapped{};
    ASSERT_EQ(surface->Map(&mapped, DXGI_MAP_READ), S_OK);
    // Rows are padded, as a GPU's are: readers must step by the pitch.
    ASSERT_GT(mapped.Pitch, 27 * 4);
    for (UINT y = 0; y < 5; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(mapped.pBits + y * mapped.Pitch);
        for (UINT x = 0; x < 27; ++x) ASSERT_EQ(row[x], source.At(x, y)) << x << ", " << y;
    }
    D3D11_MAPPED_SUBRESOURCE again{};
    EXPECT_EQ(context_->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &again), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(surface->Unmap(), S_OK);
    EXPECT_EQ(surface->Unmap(), DXGI_ERROR_INVALID_CALL);

    ASSERT_EQ(context_->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &again), S_OK);
    EXPECT_EQ(again.RowPitch, static_cast<UINT>(mapped.Pitch));
    EXPECT_EQ(again.pData, mapped.pBits);
    context_->Unmap(staging.Get(), 0);
}

TEST_F(CopyAndMapTest, MapRefusesWhatTheCpuCannotReach) {
    const ComPtr<ID3D11Texture2D> gpuOnly = MakeTexture(TextureDesc(4, 4));
    const ComPtr<ID3D11Texture2D> writeOnly =
        MakeTexture(TextureDesc(4, 4, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_WRITE));
    const ComPtr<ID3D11Texture2D> readable =
        MakeTexture(TextureDesc(4, 4, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ));
    const struct {
        const char* name;
        ID3D11Texture2D* texture;
        UINT subresource;
        D3D11_MAP type;
        HRESULT expected;
    } contextCases[] = {
        {"default usage", gpuOnly.Get(), 0, D3D11_MAP_READ, E_INVALIDARG},
        {"reading write-only staging", writeOnly.Get(), 0, D3D11_MAP_READ, E_INVALIDARG},
        {"writing write-only staging", writeOnly.Get(), 0, D3D11_MAP_WRITE, S_OK},
        {"discarding staging", readable.Get(), 0, D3D11_MAP_WRITE_DISCARD, E_INVALIDARG},
        {"second subresource", readable.Get(), 1, D3D11_MAP_READ, E_INVALIDARG},
    };
    for (const auto& row : contextCases) {
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context_->Map(row.texture, row.subresource, row.type, 0, &mapped), row.expected) << row.name;
        if (row.expected == S_OK) context_->Unmap(row.texture, row.subresource);
    }
    ComPtr<IDXGISurface> surface;
    ASSERT_EQ(gpuOnly.As(&surface), S_OK);
    DXGI_MAPPED_RECT mapped{};
    EXPECT_EQ(surface->Map(&mapped, DXGI_MAP_READ), DXGI_ERROR_INVALID_CALL) << "a DXGI code from a DXGI call";
    EXPECT_EQ(surface->Unmap(), DXGI_ERROR_INVALID_CALL);
}

}  // namespace
}  // namespace graphics_test
