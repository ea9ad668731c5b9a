// The host's clock: the time source behind QueryPerformanceCounter, Sleep
// and every timed wait.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

class IHostClock {
public:
    virtual ~IHostClock() = default;
    // False when the counter cannot be read (QueryPerformanceCounter fails).
    virtual bool QueryCounter(int64_t& ticks) = 0;
    // False when there is no counter (QueryPerformanceFrequency fails).
    virtual bool QueryFrequency(int64_t& ticksPerSecond) = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
    // How long a timed wait of `milliseconds` (never INFINITE) really blocks;
    // a test clock shortens it so that time-outs do not cost real time.
    virtual std::chrono::nanoseconds WaitDuration(uint32_t milliseconds) = 0;
};

}  // namespace platform
