#include "HostChoice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <windows.h>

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

struct HostOption {
    HostKind kind;
    const char* name;  // as $SKYRIFT_HOST spells it
    std::shared_ptr<IHost> (*open)();
};

// A Wayland session whose compositor offers no screen copy is told so and the
// program ends: XWayland's X root would show only the X clients, a wrong picture.
std::shared_ptr<IHost> OpenWayland() {
#if SKYRIFT_HAVE_WAYLAND
    std::shared_ptr<wayland::WaylandHost> host = wayland::WaylandHost::Open();
    if (!host || host->CanCapture()) return host;
    host->MessageBoxes().Show(kNoScreenCopyText, L"Velmar Skyrift", MB_OK | MB_ICONERROR);
    std::exit(0);
#else
    return nullptr;
#endif
}

std::shared_ptr<IHost> OpenX11() {
#if SKYRIFT_HAVE_X11
    return x11::X11Host::Open();
#else
    return nullptr;
#endif
}

std::shared_ptr<IHost> OpenSimulated() {
    auto simulated = std::make_shared<sim::SimulatedHost>(sim::SimulatedClock::Mode::RealTime);
    // Something to show: a desktop whose content keeps moving.
    sim::InstallDemoDesktop(simulated);
    return simulated;
}

constexpr HostOption kHostOptions[] = {
    {HostKind::Wayland, "wayland", &OpenWayland},
    {HostKind::X11, "x11", &OpenX11},
    {HostKind::Simulated, "sim", &OpenSimulated},
};

const HostOption& OptionOf(HostKind kind) {
    return *std::find_if(std::begin(kHostOptions), std::end(kHostOptions),
                         [&](const HostOption& option) { return option.kind == kind; });
}

bool Usable(std::span<const HostKind> usable, HostKind kind) {
    return std::find(usable.begin(), usable.end(), kind) != usable.end();
}

void Say(const std::string& line) { std::fprintf(stderr, "SKYRIFT_HOST: %s\n", line.c_str()); }

// The kind that $SKYRIFT_HOST names, when it names a usable one.
std::optional<HostKind> AskedFor(std::span<const HostKind> usable) {
    const char* value = std::getenv("SKYRIFT_HOST");
    if (value == nullptr || *value == '\0') return std::nullopt;
    const std::string_view asked(value);
    for (const HostOption& option : kHostOptions) {
        if (asked != option.name) continue;
        if (Usable(usable, option.kind)) return option.kind;
        Say(std::string(option.name) + " cannot serve this program's windows; choosing as without it");
        return std::nullopt;
    }
    Say("no host is called \"" + std::string(asked) + "\"; choosing as without it");
    return std::nullopt;
}

}  // namespace

std::shared_ptr<IHost> ChooseHost(std::span<const HostKind> usable) {
    const std::optional<HostKind> asked = AskedFor(usable);
    if (asked) {
        const HostOption& option = OptionOf(*asked);
        if (std::shared_ptr<IHost> host = option.open()) return host;
        Say(std::string(option.name) + " cannot be reached; choosing as without it");
    }
    for (const HostKind kind : usable) {
        if (kind == asked) continue;  // tried above
        if (std::shared_ptr<IHost> host = OptionOf(kind).open()) return host;
    }
    return OpenSimulated();
}

std::shared_ptr<IHost> MakeDefaultHost() { return ChooseHost(kAnyHostKind); }

}  // namespace platform
