// Acquiring frames in steady state must not allocate: the desktop's damage
// lists, the host frame, the duplication's metadata and the pointer's shape
// buffer grow once and are reused. This program counts every operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "CaptureFixture.h"
#include "DuplicationManager.h"

namespace {
std::atomic<uint64_t> gAllocations{0};
}  // namespace

void* operator new(size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
// GCC's mismatched-new-delete check misfires on replacement operators that
// are themselves built on malloc and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace duplication_tests;

namespace {

TEST(SteadyStateAllocation, AcquiringStreamedFramesAllocatesNothing) {
    CaptureFixture fixture({MakeOutput(L"A", RECT{0, 0, 320, 180}), MakeOutput(L"B", RECT{320, 0, 480, 180})});
    TDuplicationManager manager;
    ASSERT_EQ(manager.InitializeDuplication(fixture.Resources.Device.Get(), 0), OUTCOME_SUCCESS);
    fixture.desktop->SetStreaming(true);
    TFRAME_DATA frame{};
    TPOINTER_INFO pointer{};
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            bool timedOut = true;
            ASSERT_EQ(manager.AcquireFrame(frame, timedOut), OUTCOME_SUCCESS);
            ASSERT_FALSE(timedOut);
            ASSERT_EQ(manager.UpdatePointer(pointer, frame.FrameInfo, 0, 0), OUTCOME_SUCCESS);
            ASSERT_EQ(manager.ReleaseFrame(), OUTCOME_SUCCESS);
        }
    };
    run(60);
    const uint64_t before = gAllocations.load();
    run(300);
    EXPECT_EQ(gAllocations.load() - before, 0u);
    EXPECT_GT(frame.MoveCount + frame.DirtyCount, 0u) << "the frames carried changes";
    delete[] pointer.ShapeBuffer;
}

}  // namespace
