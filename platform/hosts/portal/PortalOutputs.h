// The outputs of a Wayland host that captures through the desktop portal:
// the screen-cast streams, named after the compositor's outputs they match.
// Frames come in the picture's own orientation, so every output is unturned.
// Streams are placed in logical units; they are composed at the density of
// the host's own outputs, so both capture paths give the same desktop.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "PortalCapture.h"
#include "hosts/toolkit/CompositorOutput.h"
#include "seam/HostOutputs.h"

namespace platform::portal {

class PortalOutputs final : public IHostOutputs {
public:
    // `compositorOutputs` lists the compositor's own outputs, for the names;
    // `reachable` says whether the desktop can still be reached; `giveUp`
    // gets the reason when a later session cannot be started.
    PortalOutputs(std::unique_ptr<PortalCapture> capture,
                  std::function<std::vector<toolkit::CompositorOutput>()> compositorOutputs, std::function<bool()> reachable,
                  std::function<void(const std::string&)> giveUp);

    // Starts the first session; the outcome says why not.
    PortalOutcome Start() { return capture_->EnsureSession(); }

    std::vector<HostOutputDesc> Enumerate() override;
    uint64_t LayoutGeneration() override { return capture_->LayoutGeneration(); }
    HRESULT OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                            std::unique_ptr<IHostDuplication>& duplication) override;
    bool CanOpenInputDesktop() override { return reachable_(); }

private:
    std::unique_ptr<PortalCapture> capture_;
    std::function<std::vector<toolkit::CompositorOutput>()> compositorOutputs_;
    std::mutex mutex_;
    // The frame size of every output as last enumerated.
    std::vector<std::pair<uint32_t, uint32_t>> frameSizes_;
    std::function<bool()> reachable_;
    std::function<void(const std::string&)> giveUp_;
};

// Streams, placed in logical units, moved to the composed desktop: a stream
// that shows one of the compositor's outputs takes that output's name and
// place, any other is scaled by the desktop's density.
void PlaceOnDesktop(std::vector<HostOutputDesc>& streams, const std::vector<toolkit::CompositorOutput>& compositor);

}  // namespace platform::portal
