// The keyed-mutex protocol between threads, each with its own device: strict
// alternation of writer and reader, a waiter woken by the hand-over, time-outs
// on the test clock, and a waiter freed when the holder's device is lost (by
// the holder's own thread once it is done, when the loss comes from elsewhere).
#include <atomic>
#include <thread>

#include "GraphicsFixture.h"
#include "d3d11/DeviceControl.h"
#include "d3d11/DxgiInterop.h"

namespace graphics_test {
namespace {

class KeyedMutexThreadTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        const D3D11_TEXTURE2D_DESC desc = TextureDesc(4, 4, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE,
                                                      D3D11_USAGE_DEFAULT, 0, D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX);
        surface_ = MakeTexture(desc);
        handle_ = SharedHandleOf(surface_.Get());
        ASSERT_NE(handle_, nullptr);
    }

    // The surface opened on a new device, with its mutex and first pixel.
    struct Side {
        ComPtr<ID3D11Device> device;
        ComPtr<ID3D11Texture2D> texture;
        ComPtr<IDXGIKeyedMutex> mutex;
        uint32_t* firstPixel = nullptr;
    };
    Side Open() {
        Side side;
        side.device = CreateDevice();
        auto [texture, mutex] = OpenSharedSurface(side.device.Get(), handle_);
        side.texture = texture;
        side.mutex = mutex;
        platform::d3d11::interop::TexturePixels storage;
        EXPECT_TRUE(platform::d3d11::interop::ReadPixels(side.texture.Get(), storage));
        side.firstPixel = reinterpret_cast<uint32_t*>(storage.data);
        return side;
    }

    ComPtr<ID3D11Texture2D> surface_;
    HANDLE handle_ = nullptr;
};

TEST_F(KeyedMutexThreadTest, WriterAndReaderAlternateStrictly) {
    constexpr uint32_t kRounds = 200;
    Side writer = Open();
    Side reader = Open();
    std::atomic<bool> failed{false};
    std::thread writing([&] {
        for (uint32_t round = 1; round <= kRounds && !failed; ++round) {
            if (writer.mutex->AcquireSync(0, INFINITE) != S_OK) failed = true;
            // The reader has seen the previous value before this one goes in.
            if (*writer.firstPixel != round - 1) failed = true;
            *writer.firstPixel = round;
            if (writer.mutex->ReleaseSync(1) != S_OK) failed = true;
        }
    });
    uint32_t seen = 0;
    for (uint32_t round = 1; round <= kRounds && !failed; ++round) {
        ASSERT_EQ(reader.mutex->AcquireSync(1, INFINITE), S_OK);
        seen = *reader.firstPixel;
        EXPECT_EQ(seen, round);
        ASSERT_EQ(reader.mutex->ReleaseSync(0), S_OK);
    }
    writing.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(seen, kRounds);
}

TEST_F(KeyedMutexThreadTest, TimedWaitEndsWithWaitTimeoutOrTheHandOver) {
    Side holder = Open();
    Side waiter = Open();
    ASSERT_EQ(holder.mutex->AcquireSync(0, 0), S_OK);
    // The test clock makes timed waits give up at once: no real time passes.
    EXPECT_EQ(waiter.mutex->AcquireSync(1, 1000), static_cast<HRESULT>(WAIT_TIMEOUT));

    // With real waits, a hand-over from another thread within the time ends the wait.
    host_->Clock().SetWaitScale(1.0);
    std::atomic<bool> waiting{false};
    std::thread handOver([&] {
        while (!waiting) std::this_thread::yield();
        holder.mutex->ReleaseSync(1);
    });
    waiting = true;
    EXPECT_EQ(waiter.mutex->AcquireSync(1, 60000), S_OK);
    handOver.join();
    EXPECT_EQ(waiter.mutex->ReleaseSync(0), S_OK);
}

TEST_F(KeyedMutexThreadTest, LosingTheHoldersDeviceFreesTheWaiter) {
    Side holder = Open();
    Side waiter = Open();
    ASSERT_EQ(holder.mutex->AcquireSync(0, 0), S_OK);
    std::atomic<HRESULT> result{S_OK};
    std::atomic<bool> started{false};
    std::thread waiting([&] {
        started = true;
        result = waiter.mutex->AcquireSync(1, INFINITE);
    });
    while (!started) std::this_thread::yield();
    platform::d3d11::RemoveDevice(holder.device.Get(), DXGI_ERROR_DEVICE_REMOVED);
    waiting.join();
    EXPECT_EQ(result.load(), static_cast<HRESULT>(WAIT_ABANDONED));
    EXPECT_EQ(waiter.mutex->ReleaseSync(0), S_OK);
}

TEST_F(KeyedMutexThreadTest, ADeviceLostFromElsewhereEndsTheHoldOnTheHoldersThread) {
    Side holder = Open();
    Side waiter = Open();
    std::atomic<bool> acquired{false};
    std::atomic<bool> lost{false};
    std::atomic<HRESULT> released{S_OK};
    // The holder is still composing when another thread loses its device.
    std::thread holding([&] {
        if (holder.mutex->AcquireSync(0, INFINITE) != S_OK) return;
        acquired = true;
        while (!lost) std::this_thread::yield();
        *holder.firstPixel = 7;
        released = holder.mutex->ReleaseSync(1);
    });
    while (!acquired) std::this_thread::yield();
    platform::d3d11::RemoveDevice(holder.device.Get(), DXGI_ERROR_DEVICE_RESET);
    lost = true;
    EXPECT_EQ(waiter.mutex->AcquireSync(1, INFINITE), static_cast<HRESULT>(WAIT_ABANDONED));
    EXPECT_EQ(*waiter.firstPixel, 7u) << "the surface was handed over while its holder still wrote";
    holding.join();
    EXPECT_EQ(released.load(), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(waiter.mutex->ReleaseSync(0), S_OK);
}

TEST_F(KeyedMutexThreadTest, LosingTheWaitersOwnDeviceEndsItsWait) {
    Side holder = Open();
    Side waiter = Open();
    ASSERT_EQ(holder.mutex->AcquireSync(0, 0), S_OK);
    std::atomic<HRESULT> result{S_OK};
    std::atomic<bool> started{false};
    std::thread waiting([&] {
        started = true;
        result = waiter.mutex->AcquireSync(1, INFINITE);
    });
    while (!started) std::this_thread::yield();
    platform::d3d11::RemoveAllDevices(DXGI_ERROR_DEVICE_HUNG);
    waiting.join();
    EXPECT_EQ(result.load(), DXGI_ERROR_DEVICE_REMOVED);
}

}  // namespace
}  // namespace graphics_test
