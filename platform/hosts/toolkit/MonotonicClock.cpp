#include "MonotonicClock.h"

#include <cerrno>
#include <ctime>

namespace platform::toolkit {

bool MonotonicClock::QueryCounter(int64_t& ticks) {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
    ticks = static_cast<int64_t>(now.tv_sec) * kTicksPerSecond + now.tv_nsec / 100;
    return true;
}

bool MonotonicClock::QueryFrequency(int64_t& ticksPerSecond) {
    ticksPerSecond = kTicksPerSecond;
    return true;
}

void MonotonicClock::Sleep(uint32_t milliseconds) {
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1'000'000L};
    // Signals must not cut a sleep short.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

std::chrono::nanoseconds MonotonicClock::WaitDuration(uint32_t milliseconds) {
    return std::chrono::milliseconds(milliseconds);
}

}  // namespace platform::toolkit
