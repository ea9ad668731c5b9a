// Reads the outputs of an X screen: its RandR 1.5 monitors, with the refresh
// rate of the CRTC behind each, arranged by ArrangeMonitors.
#pragma once

#include <vector>

#include "X11Connection.h"
#include "host/Host.h"

namespace platform::x11 {

// Empty only when the server does not answer (a broken connection).
std::vector<HostOutputDesc> ReadOutputs(X11Connection& connection);

}  // namespace platform::x11
