#include "SimulatedClock.h"

namespace platform::sim {
namespace {

// Virtual time starts well away from 0, as a real counter does, so that
// code treating 0 as "never" is not fooled by the first reading.
constexpr int64_t kVirtualStart = 1000 * SimulatedClock::kTicksPerSecond;
constexpr int64_t kTicksPerMillisecond = SimulatedClock::kTicksPerSecond / 1000;

}  // namespace

SimulatedClock::SimulatedClock(Mode mode)
    : mode_(mode),
      origin_(std::chrono::steady_clock::now()),
      virtualTicks_(kVirtualStart),
      waitScale_(mode == Mode::RealTime ? 1.0 : 0.0) {}

bool SimulatedClock::QueryCounter(int64_t& ticks) {
    uint32_t failing = failingCounterReads_.load();
    while (failing > 0) {
        if (failingCounterReads_.compare_exchange_weak(failing, failing - 1)) return false;
    }
    if (mode_ == Mode::Test) {
        ticks = virtualTicks_.load();
    } else {
        const auto elapsed = std::chrono::steady_clock::now() - origin_;
        ticks = kVirtualStart + std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 100;
    }
    return true;
}

bool SimulatedClock::QueryFrequency(int64_t& ticksPerSecond) {
    if (!frequencyAvailable_) return false;
    ticksPerSecond = kTicksPerSecond;
    return true;
}

void SimulatedClock::Sleep(uint32_t milliseconds) {
    if (mode_ == Mode::RealTime) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    {
        std::lock_guard lock(sleepsMutex_);
        sleeps_.push_back(SleepRecord{milliseconds, std::this_thread::get_id()});
    }
    virtualTicks_ += int64_t(milliseconds) * kTicksPerMillisecond;
    std::this_thread::yield();
}

std::chrono::nanoseconds SimulatedClock::WaitDuration(uint32_t milliseconds) {
    const double nanoseconds = double(milliseconds) * 1e6 * waitScale_.load();
    return std::chrono::nanoseconds(int64_t(nanoseconds));
}

void SimulatedClock::Advance(std::chrono::nanoseconds duration) { AdvanceTicks(duration.count() / 100); }

void SimulatedClock::AdvanceTicks(int64_t ticks) {
    if (mode_ == Mode::Test) virtualTicks_ += ticks;
}

void SimulatedClock::SetWaitScale(double scale) { waitScale_ = scale < 0.0 ? 0.0 : scale; }

std::vector<SimulatedClock::SleepRecord> SimulatedClock::Sleeps() const {
    std::lock_guard lock(sleepsMutex_);
    return sleeps_;
}

void SimulatedClock::ClearSleeps() {
    std::lock_guard lock(sleepsMutex_);
    sleeps_.clear();
}

}  // namespace platform::sim
