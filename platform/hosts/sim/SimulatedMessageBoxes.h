// The simulated host's message boxes: recorded, echoed to standard error as
// "<caption>: <text>", answered with IDOK at once.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "seam/HostMessageBoxes.h"

namespace platform::sim {

class SimulatedMessageBoxes final : public IHostMessageBoxes {
public:
    struct Record {
        std::wstring text;
        std::wstring caption;
        uint32_t type = 0;
        std::thread::id thread;
    };

    int Show(const std::wstring& text, const std::wstring& caption, uint32_t type) override;

    // ---- test observations (any thread)
    std::vector<Record> Shown() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<Record> shown_;
};

}  // namespace platform::sim
