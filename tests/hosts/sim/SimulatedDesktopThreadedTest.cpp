// The simulated desktop scripted on one thread while others acquire.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DesktopFixture.h"
#include "SimulatedDesktopRandomScript.h"

using namespace duplication_tests;
using platform::HostFrame;
using platform::IHostDuplication;

namespace {

TEST(SimulatedDesktopThreads, AWaitingAcquisitionWakesForAChange) {
    DesktopFixture fixture({MakeOutput(L"A", RECT{0, 0, 32, 32})});
    auto duplication = fixture.Open(0);
    FrameMemory memory(*duplication);
    HostFrame frame;
    ASSERT_EQ(duplication->AcquireNextFrame(0, memory.Target(), frame), S_OK);
    duplication->ReleaseFrame();

    // An endless wait: only the change can end it.
    HRESULT waited = E_FAIL;
    std::thread capture([&] { waited = duplication->AcquireNextFrame(INFINITE, memory.Target(), frame); });
    fixture.desktop->Paint(0, RECT{1, 1, 4, 4}, 9);
    capture.join();
    EXPECT_EQ(waited, S_OK);
    ASSERT_EQ(frame.dirty.size(), 1u);
    duplication->ReleaseFrame();

    std::thread lost([&] { waited = duplication->AcquireNextFrame(INFINITE, memory.Target(), frame); });
    fixture.desktop->ResizeOutput(0, 16, 16);
    lost.join();
    EXPECT_EQ(waited, DXGI_ERROR_ACCESS_LOST);
}

TEST(SimulatedDesktopThreads, ConcurrentScriptAndCaptureStillReproduceTheDesktop) {
    for (uint64_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        DesktopFixture fixture({MakeOutput(L"A", RECT{-48, 0, 0, 40}, DXGI_MODE_ROTATION_ROTATE90),
                                MakeOutput(L"B", RECT{0, 0, 56, 40}, DXGI_MODE_ROTATION_IDENTITY),
                                MakeOutput(L"C", RECT{56, -8, 96, 40}, DXGI_MODE_ROTATION_ROTATE180)});
        const uint32_t count = fixture.desktop->OutputCount();
        std::vector<std::unique_ptr<IHostDuplication>> duplications;
        std::vector<FrameMemory> memories;
        std::vector<std::vector<uint32_t>> mirrors;
        for (uint32_t i = 0; i < count; ++i) {
            duplications.push_back(fixture.Open(i));
            memories.emplace_back(*duplications.back());
            mirrors.emplace_back(size_t(memories.back().width) * memories.back().height, 0u);
        }
        std::atomic<bool> scripted{false};
        auto drain = [&](uint32_t i) {
            HostFrame frame;
            while (duplications[i]->AcquireNextFrame(0, memories[i].Target(), frame) == S_OK) {
                ApplyFrame(mirrors[i], memories[i], frame);
                duplications[i]->ReleaseFrame();
            }
        };
        std::vector<std::thread> captures;
        for (uint32_t i = 0; i < count; ++i) {
            captures.emplace_back([&, i] {
                while (!scripted.load()) {
                    drain(i);
                    std::this_thread::yield();
                }
            });
        }
        platform::sim::SimulatedDesktopRandomScript script(*fixture.desktop, seed);
        for (int step = 0; step < 1500; ++step) script.Step();
        scripted = true;
        for (std::thread& t : captures) t.join();
        for (uint32_t i = 0; i < count; ++i) {
            drain(i);
            platform::sim::SimulatedOutputImage image;
            ASSERT_TRUE(fixture.desktop->ReadOutputImage(i, image));
            const auto rotation = fixture.desktop->Outputs()[i].rotation;
            EXPECT_EQ(FrameMismatches(mirrors[i], memories[i].width, memories[i].height, image, rotation), 0u)
                << "output " << i;
        }
    }
}

}  // namespace
