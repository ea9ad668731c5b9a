// The outputs of a Wayland host that captures through the desktop portal:
// the screen-cast streams, named after the compositor's outputs they match.
// Frames come in the picture's own orientation, so every output is unturned.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PortalCapture.h"
#include "seam/HostOutputs.h"

namespace platform::portal {

class PortalOutputs final : public IHostOutputs {
public:
    // `compositorOutputs` lists the compositor's own outputs, for the names;
    // `reachable` says whether the desktop can still be reached; `giveUp`
    // gets the reason when a later session cannot be started.
    PortalOutputs(std::unique_ptr<PortalCapture> capture,
                  std::function<std::vector<HostOutputDesc>()> compositorOutputs, std::function<bool()> reachable,
                  std::function<void(const std::string&)> giveUp);

    // Starts the first session; the outcome says why not.
    PortalOutcome Start() { return capture_->EnsureSession(); }

    std::vector<HostOutputDesc> Enumerate() override;
    uint64_t LayoutGeneration() override { return capture_->LayoutGeneration(); }
    HRESULT OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                            std::unique_ptr<IHostDuplication>& duplication) override {
        return capture_->OpenDuplication(outputIndex, layoutGeneration, duplication);
    }
    bool CanOpenInputDesktop() override { return reachable_(); }

private:
    std::unique_ptr<PortalCapture> capture_;
    std::function<std::vector<HostOutputDesc>()> compositorOutputs_;
    std::function<bool()> reachable_;
    std::function<void(const std::string&)> giveUp_;
};

}  // namespace platform::portal
