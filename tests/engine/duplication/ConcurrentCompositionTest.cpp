// Capture on one thread per output, each with its own device and its own
// view of the keyed-mutex shared surface, while the desktop is scripted and
// a presenter hands the surface back: once all is drained, the surface is
// the desktop.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CaptureFixture.h"
#include "Displaymanager.h"
#include "DuplicationManager.h"
#include "SimulatedDesktopRandomScript.h"
#include "TestDevice.h"

using namespace duplication_tests;

namespace {

TEST(ConcurrentComposition, CaptureThreadsComposeTheDesktopUnderTheKeyedMutex) {
    CaptureFixture fixture({MakeOutput(L"A", RECT{-40, -6, 0, 30}, DXGI_MODE_ROTATION_ROTATE270),
                            MakeOutput(L"B", RECT{0, 0, 48, 30}, DXGI_MODE_ROTATION_IDENTITY),
                            MakeOutput(L"C", RECT{52, -6, 80, 26}, DXGI_MODE_ROTATION_ROTATE180)});
    const RECT bounds = fixture.DesktopBounds();
    const UINT width = UINT(bounds.right - bounds.left);
    const UINT height = UINT(bounds.bottom - bounds.top);
    const ComPtr<ID3D11Texture2D> surface =
        fixture.MakeSharedSurface(width, height, D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX);
    ASSERT_TRUE(surface);
    const HANDLE handle = test_support::SharedHandleOf(surface.Get());
    ASSERT_NE(handle, nullptr);
    ComPtr<IDXGIKeyedMutex> presenterMutex;
    ASSERT_EQ(surface.As(&presenterMutex), S_OK);

    TPOINTER_INFO pointer{};
    std::atomic<bool> scripted{false};
    const uint32_t count = fixture.desktop->OutputCount();
    std::atomic<uint32_t> drained{0};
    std::vector<std::thread> threads;
    for (uint32_t index = 0; index < count; ++index) {
        threads.emplace_back([&, index] {
            TDX_RESOURCES resources = MakeCaptureResources();
            ASSERT_TRUE(resources.Device);
            const auto [shared, mutex] = test_support::OpenSharedSurface(resources.Device.Get(), handle);
            ASSERT_TRUE(mutex);
            TDisplayManager display;
            display.InitializeResources(resources);
            TDuplicationManager duplication;
            ASSERT_EQ(duplication.InitializeDuplication(resources.Device.Get(), index), OUTCOME_SUCCESS);
            DXGI_OUTPUT_DESC output{};
            duplication.GetOutputDescription(output);
            TFRAME_DATA frame{};
            bool pending = false;
            for (;;) {
                // Read before acquiring: a time-out after the script ended
                // means everything of this output is composed.
                const bool done = scripted.load();
                if (!pending) {
                    bool timedOut = true;
                    ASSERT_EQ(duplication.AcquireFrame(frame, timedOut), OUTCOME_SUCCESS);
                    if (timedOut) {
                        if (done) break;
                        std::this_thread::yield();
                        continue;
                    }
                }
                const HRESULT hr = mutex->AcquireSync(0, 1000);
                if (hr == static_cast<HRESULT>(WAIT_TIMEOUT)) {
                    pending = true;
                    std::this_thread::yield();
                    continue;
                }
                ASSERT_EQ(hr, S_OK);
                pending = false;
                ASSERT_EQ(duplication.UpdatePointer(pointer, frame.FrameInfo, bounds.left, bounds.top),
                          OUTCOME_SUCCESS);
                ASSERT_EQ(display.ProcessFrame(frame, shared.Get(), bounds.left, bounds.top, output), OUTCOME_SUCCESS);
                ASSERT_EQ(mutex->ReleaseSync(1), S_OK);
                ASSERT_EQ(duplication.ReleaseFrame(), OUTCOME_SUCCESS);
            }
            ++drained;
        });
    }

    // The presenter: hands the surface back after every composition.
    auto present = [&] {
        if (presenterMutex->AcquireSync(1, 0) == S_OK) presenterMutex->ReleaseSync(0);
    };
    platform::sim::SimulatedDesktopRandomScript script(*fixture.desktop, 2024);
    for (int step = 0; step < 600; ++step) {
        script.Step();
        present();
    }
    scripted = true;
    while (drained.load() < count) {
        present();
        std::this_thread::yield();
    }
    for (std::thread& t : threads) t.join();

    uint32_t surfaceWidth = 0;
    uint32_t surfaceHeight = 0;
    const std::vector<uint32_t> pixels = ReadTexture(surface.Get(), surfaceWidth, surfaceHeight);
    const auto outputs = fixture.desktop->Outputs();
    for (uint32_t i = 0; i < count; ++i) {
        platform::sim::SimulatedOutputImage image;
        ASSERT_TRUE(fixture.desktop->ReadOutputImage(i, image));
        const LONG originX = outputs[i].desktop.left - bounds.left;
        const LONG originY = outputs[i].desktop.top - bounds.top;
        size_t mismatches = 0;
        for (uint32_t y = 0; y < image.height; ++y) {
            for (uint32_t x = 0; x < image.width; ++x) {
                mismatches += pixels[size_t(originY + LONG(y)) * surfaceWidth + size_t(originX + LONG(x))] !=
                              image.pixels[size_t(y) * image.width + x];
            }
        }
        EXPECT_EQ(mismatches, 0u) << "output " << i;
    }
    delete[] pointer.ShapeBuffer;
}

}  // namespace
