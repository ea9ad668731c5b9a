// A desktop with moving content for running the programs without a display.
#pragma once

#include <memory>

namespace platform::sim {

class SimulatedHost;

// Two outputs (a landscape one, and a portrait one turned by 90 degrees to
// its right) that stream a bouncing window, a ticking corner and a circling
// pointer into `host`. The host keeps the desktop alive.
void InstallDemoDesktop(const std::shared_ptr<SimulatedHost>& host);

}  // namespace platform::sim
