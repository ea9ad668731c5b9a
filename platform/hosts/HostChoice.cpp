#include "HostChoice.h"

#include <cstdio>
#include <cstdlib>

#include "hosts/sim/SimulatedDesktopDemo.h"
#include "hosts/sim/SimulatedHost.h"
#if SKYRIFT_HAVE_X11
#include "hosts/x11/X11Host.h"
#endif

namespace platform {

namespace {

constexpr const char* kSimulatedHint = " (SKYRIFT_HOST=sim runs the simulated desktop instead)";

HostChoice Simulated() {
    auto simulated = std::make_shared<sim::SimulatedHost>(sim::SimulatedClock::Mode::RealTime);
    sim::InstallDemoDesktop(simulated);
    return {simulated, {}};
}

HostChoice LiveX11() {
#if SKYRIFT_HAVE_X11
    HostChoice choice;
    choice.host = x11::X11Host::Open({}, &choice.problem);
    if (!choice.host) choice.problem += kSimulatedHint;
    return choice;
#else
    return {nullptr, std::string("this build has no X11 host") + kSimulatedHint};
#endif
}

}  // namespace

HostChoice ChooseHost() {
    const char* named = std::getenv("SKYRIFT_HOST");
    const std::string name = named != nullptr ? named : "";
    if (name.empty() || name == "x11") return LiveX11();
    if (name == "sim") return Simulated();
    return {nullptr, "SKYRIFT_HOST=\"" + name + "\" names no host (x11 or sim)"};
}

std::shared_ptr<IHost> MakeDefaultHost() {
    HostChoice choice = ChooseHost();
    if (!choice.host) {
        // Nothing can run without a host; the programs check first and say
        // so themselves, this is the last word for any other caller.
        std::fprintf(stderr, "%s\n", choice.problem.c_str());
        std::exit(EXIT_FAILURE);
    }
    return choice.host;
}

}  // namespace platform
