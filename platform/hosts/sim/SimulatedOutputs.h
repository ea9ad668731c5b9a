// The simulated host's desktop side: outputs that tests set, duplications
// from the installed provider (a simulated desktop), and scripted input
// desktop access.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "seam/HostOutputs.h"

namespace platform::sim {

class SimulatedOutputs final : public IHostOutputs {
public:
    using DuplicationProvider =
        std::function<HRESULT(uint32_t outputIndex, uint64_t layoutGeneration,
                              std::unique_ptr<IHostDuplication>& duplication)>;

    std::vector<HostOutputDesc> Enumerate() override;
    uint64_t LayoutGeneration() override;
    // Through the installed provider; DXGI_ERROR_UNSUPPORTED without one.
    HRESULT OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                            std::unique_ptr<IHostDuplication>& duplication) override;
    bool CanOpenInputDesktop() override;

    // ---- test controls (any thread)
    // Replaces the outputs and starts a new layout generation.
    void Set(std::vector<HostOutputDesc> outputs);
    void SetDuplicationProvider(DuplicationProvider provider);
    void SetCanOpenInputDesktop(bool canOpen);

private:
    mutable std::mutex mutex_;
    std::vector<HostOutputDesc> outputs_;
    uint64_t layoutGeneration_ = 1;
    DuplicationProvider duplicationProvider_;
    bool canOpenInputDesktop_ = true;
};

}  // namespace platform::sim
