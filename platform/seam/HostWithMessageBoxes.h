// Another host with its message boxes shown elsewhere (as a toolkit's own
// boxes, say); every other part is that host's.
#pragma once

#include <memory>

#include "Host.h"

namespace platform {

class HostWithMessageBoxes final : public IHost {
public:
    // `inner` stays installed for the whole process (the host slot keeps it).
    HostWithMessageBoxes(IHost& inner, std::shared_ptr<IHostMessageBoxes> boxes)
        : inner_(inner), boxes_(std::move(boxes)) {}

    const char* Name() const override { return inner_.Name(); }
    IHostClock& Clock() override { return inner_.Clock(); }
    FaultPlan& Faults() override { return inner_.Faults(); }
    IHostMessageBoxes& MessageBoxes() override { return *boxes_; }
    IHostWindows& Windows() override { return inner_.Windows(); }
    IHostOutputs& Outputs() override { return inner_.Outputs(); }

private:
    IHost& inner_;
    const std::shared_ptr<IHostMessageBoxes> boxes_;
};

}  // namespace platform
