#include "SimulatedHost.h"

namespace platform::sim {

SimulatedHost::SimulatedHost(SimulatedClock::Mode mode) : clock_(mode) {}

}  // namespace platform::sim
