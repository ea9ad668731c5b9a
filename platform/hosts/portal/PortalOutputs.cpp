// sd-bus first: the API headers' `interface` macro breaks it.
#include <systemd/sd-bus.h>

#include "PortalOutputs.h"
#include "PortalOutputsStart.h"

namespace platform::portal {

std::unique_ptr<IHostOutputs> StartPortalOutputs(IHostClock& clock,
                                                 std::function<std::vector<HostOutputDesc>()> compositorOutputs,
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
                             std::function<std::vector<HostOutputDesc>()> compositorOutputs,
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
    const std::vector<HostOutputDesc> compositor = compositorOutputs_();
    for (HostOutputDesc& output : outputs) {
        for (const HostOutputDesc& known : compositor) {
            const RECT& a = output.desktop;
            const RECT& b = known.desktop;
            if (a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom) {
                output.name = known.name;
                output.refreshHz = known.refreshHz;
                break;
            }
        }
    }
    return outputs;
}

}  // namespace platform::portal
