// The simulated desktop's shared state: the outputs with their images, the
// pointer, and what every open duplication has not yet been told. Shared by
// SimulatedDesktop (the scripting side) and SimulatedDuplication (the
// acquiring side); every member but `host` is guarded by `mutex`.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <cstdint>
#include <mutex>
#include <vector>

#include "SimulatedDesktopDamage.h"
#include "seam/Host.h"

namespace platform::sim {

struct SimulatedOutput {
    uint64_t id = 0;  // stays with the output while the layout keeps it
    HostOutputDesc desc;
    uint32_t width = 0;  // desktop orientation
    uint32_t height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, width * height, row-major
    // The moving content of streaming mode.
    RECT streamBox{};
    int32_t streamDx = 0;
    int32_t streamDy = 0;
    uint32_t streamTick = 0;
    int64_t streamDue = 0;  // host clock ticks; the next step may not come earlier
};

// What one open duplication has not been given yet.
struct DuplicationFeed {
    uint64_t outputId = 0;
    uint64_t layoutGeneration = 0;  // of the host, when it was opened
    bool lost = false;
    bool held = false;
    SimulatedDesktopDamage damage;
    uint32_t accumulatedFrames = 0;
    int64_t lastPresentTime = 0;
    bool pointerPending = false;
    int64_t lastMouseUpdateTime = 0;
    uint64_t shapeVersionSent = 0;

    bool HasNews() const { return !damage.Empty() || pointerPending; }
};

struct SimulatedPointer {
    POINT hotSpot{};  // desktop coordinates
    bool shown = true;
    HostPointerShape shape;
    uint64_t shapeVersion = 1;
};

class SimulatedDesktopState {
public:
    std::mutex mutex;
    std::condition_variable changed;  // any news for any feed, or a feed lost

    std::vector<SimulatedOutput> outputs;
    SimulatedPointer pointer;
    std::vector<DuplicationFeed*> feeds;
    bool streaming = false;
    int64_t streamPeriodTicks = 0;  // 0: a step whenever one is asked for
    HRESULT duplicationFailure = S_OK;
    uint32_t duplicationFailures = 0;
    bool frameStorage = false;  // duplications opened now bring their own frame storage

    // Set once by SimulatedDesktop::Install, before any duplication opens,
    // and only read afterwards (also without `mutex`). The host owns the
    // desktop's provider, so only a weak reference leads back to it.
    std::weak_ptr<IHost> host;

    // Host clock counter (never 0, which frame information reads as "none").
    int64_t Now();
    // How long a timed wait of `milliseconds` blocks.
    std::chrono::nanoseconds WaitDuration(uint32_t milliseconds);
    // The host's layout generation; 0 once the host is gone. Never call it
    // with `mutex` held: the host takes its own lock.
    uint64_t HostGeneration();

    // Everything below expects `mutex` held.
    SimulatedOutput* FindOutput(uint64_t id);
    // Index of the output showing desktop point `p`, or -1.
    int32_t OutputIndexAt(POINT p) const;
    void ReplaceOutputs(const std::vector<HostOutputDesc>& descs);
    void LoseAllFeeds();

    void Paint(SimulatedOutput& output, const RECT& rect, uint32_t seed);
    void Move(SimulatedOutput& output, const RECT& source, POINT destination, uint32_t uncoveredSeed);
    void MovePointer(POINT hotSpot);
    void ShowPointer(bool shown);
    void SetPointerShape(HostPointerShape shape);
    // One step of moving content on `output` (and of the pointer on output 0).
    void StreamStep(SimulatedOutput& output);
    // 0 when a paced stream may step `output` now (and then books its next
    // step), else the host clock ticks until it may.
    int64_t TicksUntilStreamStep(SimulatedOutput& output);

    // A new feed starts with the whole output dirty and a pointer report.
    void InitialiseFeed(DuplicationFeed& feed, const SimulatedOutput& output);

private:
    void ImageChanged(SimulatedOutput& output);
    void PointerChangedOn(int32_t outputIndex);
    void InitialiseImage(SimulatedOutput& output);

    uint64_t nextOutputId_ = 1;
    std::vector<uint32_t> moveScratch_;
    std::vector<RECT> uncoveredScratch_;
};

}  // namespace platform::sim
