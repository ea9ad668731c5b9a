// What the desktop loads measure: change k paints colour ColourOf(k), and a
// colour seen in the viewer marks the newest change it can be, so the time
// from painting to showing is known for every change shown.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace bench_support {

class ChangeLatencies {
public:
    using Clock = std::chrono::steady_clock;

    // 64 colours far apart in every channel, so that a viewer's colour
    // conversion cannot turn one into another; change k shows colour k % 64.
    static uint32_t ColourOf(uint32_t change) {
        const uint32_t k = change % 64;
        return (0x20u + 0x40u * (k & 3)) | ((0x20u + 0x40u * ((k >> 2) & 3)) << 8) |
               ((0x20u + 0x40u * (k >> 4)) << 16);
    }

    // The colour the next change paints.
    uint32_t NextColour() const { return ColourOf(changes_); }
    // The next change is painted (and visible to the viewer) now.
    void Painted() {
        ++changes_;
        paintedAt_.push_back(Clock::now());
        // A change older than the colour cycle can no longer be told apart.
        if (changes_ > 48 && nextToSee_ < changes_ - 48) nextToSee_ = changes_ - 48;
    }
    // The viewer shows `seen` (0x00RRGGBB) now: the newest change of that
    // colour is shown; the ones it overtook never were.
    void Seen(uint32_t seen) {
        const auto now = Clock::now();
        for (uint32_t k = changes_; k > nextToSee_; --k) {
            if (Near(seen, ColourOf(k - 1))) {
                latencies_.push_back(std::chrono::duration<double, std::milli>(now - paintedAt_[k - 1]).count());
                nextToSee_ = k;
                break;
            }
        }
    }
    // The one line the comparison scripts read; with `desktop` (the same
    // changes watched on the desktop itself) what the compositor showed, the
    // most a viewer can.
    void Print(Clock::time_point start, const ChangeLatencies* desktop = nullptr) const {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("changes %u shown %zu fps %.1f latency_median_ms %.1f latency_p95_ms %.1f", changes_,
                    latencies_.size(), double(latencies_.size()) / elapsed, Percentile(0.5), Percentile(0.95));
        if (desktop != nullptr) {
            std::printf(" desktop_fps %.1f desktop_latency_median_ms %.1f", double(desktop->latencies_.size()) / elapsed,
                        desktop->Percentile(0.5));
        }
        std::printf("\n");
    }

private:
    static bool Near(uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
            if (d > 24 || d < -24) return false;
        }
        return true;
    }
    double Percentile(double fraction) const {
        if (latencies_.empty()) return 0;
        std::vector<double> sorted = latencies_;
        std::sort(sorted.begin(), sorted.end());
        const size_t index =
            std::min(sorted.size() - 1, static_cast<size_t>(fraction * double(sorted.size() - 1) + 0.5));
        return sorted[index];
    }

    uint32_t changes_ = 0;
    uint32_t nextToSee_ = 0;  // changes before it were shown or overtaken
    std::vector<Clock::time_point> paintedAt_;
    std::vector<double> latencies_;
};

}  // namespace bench_support
