// Starting capture through the desktop portal for a host, without the host
// seeing sd-bus or PipeWire.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosts/toolkit/CompositorOutput.h"
#include "seam/HostClock.h"
#include "seam/HostOutputs.h"

namespace platform::portal {

// The outputs of a first screen-cast session, or null with `failure` saying
// why none could be started (refused, cancelled, no portal, no answer).
// `giveUp` gets the reason when a later session (a rebuild) cannot start.
// `compositorOutputs` tells where the host's own outputs are.
std::unique_ptr<IHostOutputs> StartPortalOutputs(IHostClock& clock,
                                                 std::function<std::vector<toolkit::CompositorOutput>()> compositorOutputs,
                                                 std::function<bool()> reachable,
                                                 std::function<void(const std::string&)> giveUp, std::string& failure);

}  // namespace platform::portal
