#include "SimulatedHost.h"

namespace platform::sim {

SimulatedHost::SimulatedHost(SimulatedClock::Mode mode) : clock_(mode) {}

std::shared_ptr<SimulatedHost> SimulatedHost::InstallForTest() {
    auto host = std::make_shared<SimulatedHost>(SimulatedClock::Mode::Test);
    SetCurrentHost(host);
    return host;
}

}  // namespace platform::sim
