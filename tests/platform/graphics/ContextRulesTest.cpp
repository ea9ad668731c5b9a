// The immediate context's answers to misuse, as strict as the runtime's: one
// texture is never read and written by the pipeline at once, a keyed mutex's
// release takes its surface out of the pipeline, and two threads inside the
// context at once end the process instead of racing.
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "GraphicsFixture.h"
#include "d3d11/DeviceControl.h"

namespace graphics_test {
namespace {

class ContextRulesTest : public GraphicsTest {
protected:
    ComPtr<ID3D11ShaderResourceView> ReadView(ID3D11Texture2D* texture) {
        ComPtr<ID3D11ShaderResourceView> view;
        EXPECT_EQ(device_->CreateShaderResourceView(texture, nullptr, view.GetAddressOf()), S_OK);
        return view;
    }
    ComPtr<ID3D11RenderTargetView> WriteView(ID3D11Texture2D* texture) {
        ComPtr<ID3D11RenderTargetView> view;
        EXPECT_EQ(device_->CreateRenderTargetView(texture, nullptr, view.GetAddressOf()), S_OK);
        return view;
    }
};

constexpr UINT kReadWrite = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;

// A slot left without a view samples as zero, so a draw that lost its input
// writes transparent black where it would otherwise copy the pattern. The
// runtime unbinds for good: the view stays unbound when the target moves on.
TEST_F(ContextRulesTest, ATextureIsNeverReadAndWrittenAtOnce) {
    const Pixels pattern = Pattern(8, 8);
    const std::vector<uint32_t> unbound(64, 0u);
    // Each row binds with two textures holding the pattern and gives the one drawn into.
    using Bind = std::function<ID3D11Texture2D*(ID3D11Texture2D* texture, ID3D11Texture2D* other)>;
    const struct {
        std::string name;
        Bind bind;
        bool inputKept;
    } cases[] = {
        {"read, then bound as the target: the read view is unbound",
         [this](ID3D11Texture2D* texture, ID3D11Texture2D*) {
             BindQuadPipeline(texture, texture);
             return texture;
         },
         false},
        {"bound as the target, then read: the slot stays empty",
         [this](ID3D11Texture2D* texture, ID3D11Texture2D* other) {
             BindQuadPipeline(other, texture);
             context_->PSSetShaderResources(0, 1, ReadView(texture).GetAddressOf());
             return texture;
         },
         false},
        {"another texture read: drawn as usual",
         [this](ID3D11Texture2D* texture, ID3D11Texture2D* other) {
             BindQuadPipeline(other, texture);
             return texture;
         },
         true},
        {"read, bound as the target, the target moved elsewhere: the read view stays unbound",
         [this](ID3D11Texture2D* texture, ID3D11Texture2D* other) {
             BindQuadPipeline(texture, texture);
             context_->OMSetRenderTargets(1, WriteView(other).GetAddressOf(), nullptr);
             return other;
         },
         false},
        {"bound as the target, read, the target moved elsewhere: the slot stays empty",
         [this](ID3D11Texture2D* texture, ID3D11Texture2D* other) {
             BindQuadPipeline(other, texture);
             context_->PSSetShaderResources(0, 1, ReadView(texture).GetAddressOf());
             context_->OMSetRenderTargets(1, WriteView(other).GetAddressOf(), nullptr);
             return other;
         },
         false},
        {"the target moved elsewhere, then the texture bound again: it is read",
         [this](ID3D11Texture2D* texture, ID3D11Texture2D* other) {
             BindQuadPipeline(texture, texture);
             context_->OMSetRenderTargets(1, WriteView(other).GetAddressOf(), nullptr);
             context_->PSSetShaderResources(0, 1, ReadView(texture).GetAddressOf());
             return other;
         },
         true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const ComPtr<ID3D11Texture2D> texture = MakeTexture(pattern, kReadWrite);
        const ComPtr<ID3D11Texture2D> other = MakeTexture(pattern, kReadWrite);
        ID3D11Texture2D* drawn = row.bind(texture.Get(), other.Get());
        DrawVertices(Quad(-1, 1, 1, -1));
        EXPECT_EQ(ReadBack(drawn).values, row.inputKept ? pattern.values : unbound);
    }
}

TEST_F(ContextRulesTest, KeyedMutexReleaseTakesTheSurfaceOutOfThePipeline) {
    const Pixels pattern = Pattern(8, 8);
    const struct {
        std::string name;
        bool surfaceIsTarget;  // else it is read
    } cases[] = {{"surface read", false}, {"surface drawn into", true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const ComPtr<ID3D11Texture2D> surface = MakeTexture(pattern, kReadWrite, D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX);
        const ComPtr<ID3D11Texture2D> plain = MakeTexture(Pattern(8, 8), kReadWrite);
        ComPtr<IDXGIKeyedMutex> mutex;
        ASSERT_EQ(surface.As(&mutex), S_OK);
        ASSERT_EQ(mutex->AcquireSync(0, 0), S_OK);
        const std::vector<uint32_t> blank(64, 0u);
        const D3D11_TEXTURE2D_DESC blankDesc = TextureDesc(8, 8, kReadWrite);
        const ComPtr<ID3D11Texture2D> target = row.surfaceIsTarget ? surface : MakeTexture(blankDesc);
        BindQuadPipeline(row.surfaceIsTarget ? plain.Get() : surface.Get(), target.Get());
        ASSERT_EQ(mutex->ReleaseSync(1), S_OK);
        DrawVertices(Quad(-1, 1, 1, -1));
        // Read: the draw samples nothing. Drawn into: the draw has no target.
        if (row.surfaceIsTarget) {
            ASSERT_EQ(mutex->AcquireSync(1, 0), S_OK);
            EXPECT_EQ(ReadBack(surface.Get()).values, pattern.values);
            ASSERT_EQ(mutex->ReleaseSync(0), S_OK);
        } else {
            EXPECT_EQ(ReadBack(target.Get()).values, blank);
        }
    }
}

TEST_F(ContextRulesTest, TwoThreadsInsideTheContextAtOnceEndTheProcess) {
    // One after the other from different threads is allowed.
    std::thread([this] { context_->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST); }).join();
    context_->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::promise<void> inside;
            std::promise<void> done;
            std::thread other([&] {
                const platform::d3d11::ContextInUse busy(device_.Get());
                inside.set_value();
                done.get_future().wait();
            });
            inside.get_future().wait();
            context_->Draw(6, 0);
            done.set_value();
            other.join();
        },
        "used from two threads at once");
}

}  // namespace
}  // namespace graphics_test
