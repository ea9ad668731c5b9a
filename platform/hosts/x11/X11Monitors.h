// Reads the outputs of an X screen: its RandR 1.5 monitors, with the refresh
// rate of the CRTC behind each, arranged by ArrangeMonitors.
#pragma once

#include <vector>

#include "X11Connection.h"
#include "seam/Host.h"

namespace platform::x11 {

// Empty only when the server does not answer (a broken connection).
// `refreshKnown`, when given, tells whether any monitor's mode has a real
// refresh rate (a virtual framebuffer's has none).
std::vector<HostOutputDesc> ReadOutputs(X11Connection& connection, bool* refreshKnown = nullptr);

}  // namespace platform::x11
