// A fresh simulated host with a test clock, installed for the whole process,
// so that every test starts from a clean plan, clock and record.
#pragma once

#include <memory>

#include "hosts/sim/SimulatedHost.h"

namespace platform::sim {

inline std::shared_ptr<SimulatedHost> InstallSimulatedHostForTest() {
    auto host = std::make_shared<SimulatedHost>(SimulatedClock::Mode::Test);
    SetCurrentHost(host);
    return host;
}

}  // namespace platform::sim
