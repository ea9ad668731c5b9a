#include "HostChoice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

enum class WaylandCapture { Automatic, ScreenCopy, Portal };

// A Wayland session captures through the screen-copy protocol where the
// compositor offers it, else through the desktop portal. One that can do
// neither (no screen copy, the portal refused or is missing) is told why and
// the program ends: XWayland's X root would show only the X clients, a wrong
// picture.
std::shared_ptr<IHost> OpenWaylandWith(WaylandCapture capture) {
#if SKYRIFT_HAVE_WAYLAND
    std::shared_ptr<wayland::WaylandHost> host = wayland::WaylandHost::Open();
    if (!host) return host;
    if (capture != WaylandCapture::Portal && host->CanCapture()) return host;
    std::wstring text = kNoScreenCopyText;
#if SKYRIFT_HAVE_PORTAL
    if (capture != WaylandCapture::ScreenCopy) {
        std::string failure;
        if (host->CaptureThroughPortal(failure)) return host;
        text = std::wstring(failure.begin(), failure.end());
        if (capture == WaylandCapture::Automatic) text += L"\n\n" + std::wstring(kNoScreenCopyText);
    }
#endif
    host->MessageBoxes().Show(text, L"Velmar Skyrift", MB_OK | MB_ICONERROR);
    std::exit(0);
#else
    static_cast<void>(capture);
    return nullptr;
#endif
}

std::shared_ptr<IHost> OpenWayland() { return OpenWaylandWith(WaylandCapture::Automatic); }
std::shared_ptr<IHost> OpenWaylandScreenCopy() { return OpenWaylandWith(WaylandCapture::ScreenCopy); }
std::shared_ptr<IHost> OpenWaylandPortal() { return OpenWaylandWith(WaylandCapture::Portal); }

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
    {HostKind::Wayland, "screencopy", &OpenWaylandScreenCopy},
    {HostKind::Wayland, "portal", &OpenWaylandPortal},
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

// The option that $SKYRIFT_HOST names, when it names a usable one.
const HostOption* AskedFor(std::span<const HostKind> usable) {
    const char* value = std::getenv("SKYRIFT_HOST");
    if (value == nullptr || *value == '\0') return nullptr;
    const std::string_view asked(value);
    for (const HostOption& option : kHostOptions) {
        if (asked != option.name) continue;
        if (Usable(usable, option.kind)) return &option;
        Say(std::string(option.name) + " cannot serve this program's windows; choosing as without it");
        return nullptr;
    }
    Say("no host is called \"" + std::string(asked) + "\"; choosing as without it");
    return nullptr;
}

}  // namespace

std::shared_ptr<IHost> ChooseHost(std::span<const HostKind> usable) {
    const HostOption* asked = AskedFor(usable);
    if (asked != nullptr) {
        if (std::shared_ptr<IHost> host = asked->open()) return host;
        Say(std::string(asked->name) + " cannot be reached; choosing as without it");
    }
    for (const HostKind kind : usable) {
        if (asked != nullptr && kind == asked->kind) continue;  // tried above
        if (std::shared_ptr<IHost> host = OptionOf(kind).open()) return host;
    }
    return OpenSimulated();
}

std::shared_ptr<IHost> MakeDefaultHost() { return ChooseHost(kAnyHostKind); }

}  // namespace platform
