#include "SimulatedOutputs.h"

namespace platform::sim {

std::vector<HostOutputDesc> SimulatedOutputs::Enumerate() {
    std::lock_guard lock(mutex_);
    return outputs_;
}

uint64_t SimulatedOutputs::LayoutGeneration() {
    std::lock_guard lock(mutex_);
    return layoutGeneration_;
}

HRESULT SimulatedOutputs::OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                                          std::unique_ptr<IHostDuplication>& duplication) {
    DuplicationProvider provider;
    {
        std::lock_guard lock(mutex_);
        provider = duplicationProvider_;
    }
    duplication.reset();
    // Called outside the lock: the provider may ask for the layout.
    if (!provider) return DXGI_ERROR_UNSUPPORTED;
    return provider(outputIndex, layoutGeneration, duplication);
}

bool SimulatedOutputs::CanOpenInputDesktop() {
    std::lock_guard lock(mutex_);
    return canOpenInputDesktop_;
}

void SimulatedOutputs::Set(std::vector<HostOutputDesc> outputs) {
    std::lock_guard lock(mutex_);
    outputs_ = std::move(outputs);
    ++layoutGeneration_;
}

void SimulatedOutputs::SetDuplicationProvider(DuplicationProvider provider) {
    std::lock_guard lock(mutex_);
    duplicationProvider_ = std::move(provider);
}

void SimulatedOutputs::SetCanOpenInputDesktop(bool canOpen) {
    std::lock_guard lock(mutex_);
    canOpenInputDesktop_ = canOpen;
}

}  // namespace platform::sim
