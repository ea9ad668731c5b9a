// The host a program gets when it installs none: the Wayland desktop when
// its compositor offers screen copy, else the live X11 desktop when a display
// can be opened, else the simulated one. SKYRIFT_HOST=wayland|x11|sim asks
// for one host by name. A Wayland session whose compositor offers no screen
// copy is told so and the program ends: XWayland's X root would show only
// the X clients, a wrong picture.
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "host/Host.h"
#include "hosts/sim/SimulatedDesktopDemo.h"
#include "hosts/sim/SimulatedHost.h"
#if SKYRIFT_HAVE_X11
#include "hosts/x11/X11Host.h"
#endif
#if SKYRIFT_HAVE_WAYLAND
#include "hosts/wayland/WaylandHost.h"
#endif

namespace platform {

namespace {

constexpr wchar_t kNoScreenCopyText[] =
    L"This Wayland desktop does not let applications capture the screen: its compositor does not offer the "
    L"wlroots screen-copy protocol. Velmar Skyrift can mirror a wlroots compositor (such as sway, Hyprland, "
    L"river, labwc or Wayfire) or an X11 session.";

std::shared_ptr<IHost> MakeSimulatedHost() {
    auto simulated = std::make_shared<sim::SimulatedHost>(sim::SimulatedClock::Mode::RealTime);
    // Something to show: a desktop whose content keeps moving.
    sim::InstallDemoDesktop(simulated);
    return simulated;
}

}  // namespace

std::shared_ptr<IHost> MakeDefaultHost() {
    const char* requested = std::getenv("SKYRIFT_HOST");
    const bool any = requested == nullptr || *requested == '\0';
    const auto wanted = [&](const char* name) { return any || std::strcmp(requested, name) == 0; };
#if SKYRIFT_HAVE_WAYLAND
    if (wanted("wayland")) {
        if (auto wayland = wayland::WaylandHost::Open()) {
            if (wayland->CanCapture()) return wayland;
            wayland->ShowMessageBox(kNoScreenCopyText, L"Velmar Skyrift", MB_OK | MB_ICONERROR);
            std::exit(0);
        }
    }
#endif
#if SKYRIFT_HAVE_X11
    if (wanted("x11")) {
        if (auto live = x11::X11Host::Open()) return live;
    }
#endif
    return MakeSimulatedHost();
}

}  // namespace platform
