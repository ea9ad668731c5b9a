// The host a program gets when it installs none: the live X11 desktop when a
// display can be opened, else the simulated one.
#include "host/Host.h"
#include "hosts/sim/SimulatedDesktopDemo.h"
#include "hosts/sim/SimulatedHost.h"
#if SKYRIFT_HAVE_X11
#include "hosts/x11/X11Host.h"
#endif

namespace platform {

std::shared_ptr<IHost> MakeDefaultHost() {
#if SKYRIFT_HAVE_X11
    if (auto live = x11::X11Host::Open()) return live;
#endif
    auto simulated = std::make_shared<sim::SimulatedHost>(sim::SimulatedClock::Mode::RealTime);
    // Something to show: a desktop whose content keeps moving.
    sim::InstallDemoDesktop(simulated);
    return simulated;
}

}  // namespace platform
