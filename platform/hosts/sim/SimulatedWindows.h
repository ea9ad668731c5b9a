// The simulated host's native windows: in-memory windows that tests drive and
// read back.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "SimulatedWindow.h"
#include "seam/HostWindows.h"

namespace platform::sim {

class SimulatedWindows final : public IHostWindows {
public:
    std::unique_ptr<IHostWindow> CreateTopLevel(const HostWindowParams& params) override;
    // Any handle gives a shown window that remembers it.
    std::unique_ptr<IHostWindow> WrapNative(uintptr_t nativeHandle) override;

    // ---- test observations (any thread)
    // Native windows not yet destroyed, oldest first.
    std::vector<std::shared_ptr<SimulatedWindow>> Live() const;

private:
    std::unique_ptr<IHostWindow> Register(std::shared_ptr<SimulatedWindow> window);

    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<SimulatedWindow>> windows_;
};

}  // namespace platform::sim
