// The real clock of a live desktop: the performance counter runs at 10 MHz
// from CLOCK_MONOTONIC, sleeps really sleep, timed waits last what they ask.
#pragma once

#include "seam/Host.h"

namespace platform::toolkit {

class MonotonicClock final : public IHostClock {
public:
    static constexpr int64_t kTicksPerSecond = 10'000'000;

    bool QueryCounter(int64_t& ticks) override;
    bool QueryFrequency(int64_t& ticksPerSecond) override;
    void Sleep(uint32_t milliseconds) override;
    std::chrono::nanoseconds WaitDuration(uint32_t milliseconds) override;
};

}  // namespace platform::toolkit
