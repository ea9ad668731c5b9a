// The simulated host: a complete, deterministic host behind the seam, for
// tests and for running the programs without a display. Its clock, windows,
// outputs and message boxes are in memory; a simulated desktop installs
// itself as the duplication provider of its outputs.
#pragma once

#include "SimulatedClock.h"
#include "SimulatedMessageBoxes.h"
#include "SimulatedOutputs.h"
#include "SimulatedWindows.h"
#include "seam/Host.h"

namespace platform::sim {

class SimulatedHost : public IHost {
public:
    explicit SimulatedHost(SimulatedClock::Mode mode = SimulatedClock::Mode::Test);

    const char* Name() const override { return "simulated"; }
    SimulatedClock& Clock() override { return clock_; }
    FaultPlan& Faults() override { return faults_; }
    SimulatedMessageBoxes& MessageBoxes() override { return messageBoxes_; }
    SimulatedWindows& Windows() override { return windows_; }
    SimulatedOutputs& Outputs() override { return outputs_; }

private:
    SimulatedClock clock_;
    FaultPlan faults_;
    SimulatedMessageBoxes messageBoxes_;
    SimulatedWindows windows_;
    SimulatedOutputs outputs_;
};

}  // namespace platform::sim
