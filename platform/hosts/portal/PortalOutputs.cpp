// sd-bus first: the API headers' `interface` macro breaks it.
#include <systemd/sd-bus.h>

#include "PortalOutputs.h"
#include "PortalOutputsStart.h"

namespace platform::portal {

std::unique_ptr<IHostOutputs> StartPortalOutputs(IHostClock& clock,
                                                 std::function<std::vector<toolkit::CompositorOutput>()> compositorOutputs,
                                                 std::function<bool()> reachable,
                                                 std::function<void(const std::string&)> giveUp, std::string& failure) {
    auto outputs = std::make_unique<PortalOutputs>(std::make_unique<PortalCapture>(PortalCaptureOptions{}, clock),
                                                   std::move(compositorOutputs), std::move(reachable),
                                                   std::move(giveUp));
    const PortalOutcome outcome = outputs->Start();
    if (!outcome.ok()) {
        failure = outcome.message;
        return nullptr;
    }
    return outputs;
}

PortalOutputs::PortalOutputs(std::unique_ptr<PortalCapture> capture,
                             std::function<std::vector<toolkit::CompositorOutput>()> compositorOutputs,
                             std::function<bool()> reachable, std::function<void(const std::string&)> giveUp)
    : capture_(std::move(capture)),
      compositorOutputs_(std::move(compositorOutputs)),
      reachable_(std::move(reachable)),
      giveUp_(std::move(giveUp)) {}

std::vector<HostOutputDesc> PortalOutputs::Enumerate() {
    // A rebuild whose new session is refused, cancelled or unanswered has
    // nothing to mirror; retrying would only ask the user again and again.
    const PortalOutcome outcome = capture_->EnsureSession();
    if (!outcome.ok()) {
        giveUp_(outcome.message);
        return {};
    }
    std::vector<HostOutputDesc> outputs = capture_->EnumerateOutputs();
    PlaceOnDesktop(outputs, compositorOutputs_());
    std::lock_guard lock(mutex_);
    frameSizes_.clear();
    for (const HostOutputDesc& output : outputs) {
        frameSizes_.emplace_back(static_cast<uint32_t>(output.desktop.right - output.desktop.left),
                                 static_cast<uint32_t>(output.desktop.bottom - output.desktop.top));
    }
    return outputs;
}

HRESULT PortalOutputs::OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                                       std::unique_ptr<IHostDuplication>& duplication) {
    std::pair<uint32_t, uint32_t> frameSize{0, 0};
    {
        std::lock_guard lock(mutex_);
        if (outputIndex < frameSizes_.size()) frameSize = frameSizes_[outputIndex];
    }
    return capture_->OpenDuplication(outputIndex, layoutGeneration, duplication, frameSize.first, frameSize.second);
}

void PlaceOnDesktop(std::vector<HostOutputDesc>& streams, const std::vector<toolkit::CompositorOutput>& compositor) {
    std::vector<toolkit::DesktopDensity> densities;
    for (const toolkit::CompositorOutput& known : compositor) {
        const LONG width = known.logical.right - known.logical.left;
        const LONG height = known.logical.bottom - known.logical.top;
        if (width <= 0 || height <= 0) continue;
        densities.push_back({static_cast<double>(known.desc.desktop.right - known.desc.desktop.left) / width,
                             static_cast<double>(known.desc.desktop.bottom - known.desc.desktop.top) / height});
    }
    const toolkit::DesktopDensity density = toolkit::DensestOf(densities);
    for (HostOutputDesc& stream : streams) {
        const RECT logical = stream.desktop;
        stream.desktop = toolkit::ScaleLogicalRect(logical, density);
        for (const toolkit::CompositorOutput& known : compositor) {
            const RECT& b = known.logical;
            if (logical.left == b.left && logical.top == b.top && logical.right == b.right && logical.bottom == b.bottom) {
                stream.name = known.desc.name;
                stream.refreshHz = known.desc.refreshHz;
                stream.desktop = known.desc.desktop;
                break;
            }
        }
    }
}

}  // namespace platform::portal
