// The simulated host's clock. Real-time mode follows the steady clock and
// really sleeps; test mode keeps a virtual 10 MHz counter that moves only
// when someone sleeps or a test advances it, so back-off schedules and
// time-outs can be checked without waiting.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "seam/Host.h"

namespace platform::sim {

class SimulatedClock : public IHostClock {
public:
    enum class Mode { RealTime, Test };

    static constexpr int64_t kTicksPerSecond = 10'000'000;

    struct SleepRecord {
        uint32_t milliseconds = 0;
        std::thread::id thread;
    };

    explicit SimulatedClock(Mode mode);

    bool QueryCounter(int64_t& ticks) override;
    bool QueryFrequency(int64_t& ticksPerSecond) override;
    // Test mode: records the sleep, moves virtual time on by `milliseconds`
    // and only yields the processor.
    void Sleep(uint32_t milliseconds) override;
    // `milliseconds` times the wait scale. The scale is 1.0 in real-time mode
    // and 0.0 in test mode: a timed wait there gives up at once unless its
    // object is already signalled, so tests that need another thread to get
    // somewhere first must wait INFINITE or synchronise themselves.
    std::chrono::nanoseconds WaitDuration(uint32_t milliseconds) override;

    Mode GetMode() const { return mode_; }

    // ---- test controls (any thread)
    // Moves virtual time forward (test mode; ignored in real-time mode).
    void Advance(std::chrono::nanoseconds duration);
    void AdvanceTicks(int64_t ticks);
    // Virtual counter value (test mode) without counting as a read.
    int64_t Ticks() const { return virtualTicks_.load(); }
    void SetWaitScale(double scale);
    // False: QueryFrequency fails, as on a machine without a counter.
    void SetFrequencyAvailable(bool available) { frequencyAvailable_ = available; }
    // The next `count` QueryCounter calls fail.
    void FailNextCounterReads(uint32_t count) { failingCounterReads_ = count; }
    // Every Sleep since construction or the last ClearSleeps (test mode only;
    // real-time mode keeps no record, so a long run does not grow it).
    std::vector<SleepRecord> Sleeps() const;
    void ClearSleeps();

private:
    const Mode mode_;
    const std::chrono::steady_clock::time_point origin_;
    std::atomic<int64_t> virtualTicks_;
    std::atomic<double> waitScale_;
    std::atomic<bool> frequencyAvailable_{true};
    std::atomic<uint32_t> failingCounterReads_{0};
    mutable std::mutex sleepsMutex_;
    std::vector<SleepRecord> sleeps_;
};

}  // namespace platform::sim
