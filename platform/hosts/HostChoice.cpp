// The host a program gets when it installs none.
#include "host/Host.h"
#include "hosts/sim/SimulatedHost.h"

namespace platform {

std::shared_ptr<IHost> MakeDefaultHost() {
    return std::make_shared<sim::SimulatedHost>(sim::SimulatedClock::Mode::RealTime);
}

}  // namespace platform
