#include "HostChoice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

#include "seam/Trace.h"
#include "hosts/sim/SimulatedDesktopDemo.h"
#include "hosts/sim/SimulatedHost.h"
#include "hosts/toolkit/TextEncoding.h"
#include "switches/EnvironmentSwitch.h"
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

constexpr const char* kSimulatedHint = "; SKYRIFT_HOST=sim runs the simulated desktop instead";

struct HostOption {
    HostKind kind;
    const char* name;  // as $SKYRIFT_HOST spells it
    // No host when it cannot run, with the reason in `problem` (or the user
    // told in a box).
    HostChoice (*open)(HostNeed need);
};

enum class WaylandCapture { Automatic, ScreenCopy, Portal };

HostChoice Opened(std::shared_ptr<IHost> host) {
    HostChoice choice;
    choice.host = std::move(host);
    return choice;
}

// `named`: the host's display was named, so that its failure is worth a
// notice when another host serves instead.
HostChoice Unreachable(std::string problem, bool named = false) {
    HostChoice choice;
    choice.problem = std::move(problem);
    choice.named = named;
    return choice;
}

// The user has been told in a box why `host` cannot serve.
HostChoice Told(IHost& host, const std::wstring& text) {
    host.MessageBoxes().Show(text, L"Velmar Skyrift", MB_OK | MB_ICONERROR);
    HostChoice choice;
    choice.userTold = true;
    return choice;
}

// A Wayland session captures through the screen-copy protocol where the
// compositor offers it, else through the desktop portal. One that can do
// neither (no screen copy, the portal refused or is missing) is told why and
// no other host is tried: XWayland's X root would show only the X clients, a
// wrong picture.
HostChoice OpenWaylandWith(WaylandCapture capture, HostNeed need) {
#if SKYRIFT_HAVE_WAYLAND
    const char* named = std::getenv("WAYLAND_DISPLAY");
    if (named == nullptr || *named == '\0') {
        return Unreachable("no Wayland display is named (WAYLAND_DISPLAY is not set)");
    }
    std::string problem;
    std::shared_ptr<wayland::WaylandHost> host = wayland::WaylandHost::Open({}, &problem);
    if (!host) return Unreachable(problem, true);
    if (need == HostNeed::MessageBoxes) return Opened(host);
    if (capture != WaylandCapture::Portal && host->CanCapture()) return Opened(host);
    std::wstring text = kNoScreenCopyText;
#if SKYRIFT_HAVE_PORTAL
    if (capture != WaylandCapture::ScreenCopy) {
        std::string failure;
        if (host->CaptureThroughPortal(failure)) return Opened(host);
        text = toolkit::FromUtf8(failure);
        if (capture == WaylandCapture::Automatic) text += L"\n\n" + std::wstring(kNoScreenCopyText);
    }
#endif
    return Told(*host, text);
#else
    static_cast<void>(capture);
    static_cast<void>(need);
    return HostChoice{};  // not built: nothing to say
#endif
}

HostChoice OpenWayland(HostNeed need) { return OpenWaylandWith(WaylandCapture::Automatic, need); }
HostChoice OpenWaylandScreenCopy(HostNeed need) { return OpenWaylandWith(WaylandCapture::ScreenCopy, need); }
HostChoice OpenWaylandPortal(HostNeed need) { return OpenWaylandWith(WaylandCapture::Portal, need); }

// An X screen whose pixels cannot be read is told so, rather than
// rebuilding its capture for ever.
HostChoice OpenX11(HostNeed need) {
#if SKYRIFT_HAVE_X11
    std::string problem;
    std::shared_ptr<x11::X11Host> host = x11::X11Host::Open({}, &problem);
    if (!host) return Unreachable(problem, std::getenv("DISPLAY") != nullptr && *std::getenv("DISPLAY") != '\0');
    if (need == HostNeed::MessageBoxes || host->CanCapture()) return Opened(host);
    const std::wstring text =
        L"The screen of this X server cannot be captured: its root window has " + toolkit::FromUtf8(host->RootFormat()) +
        L". Velmar Skyrift reads TrueColor screens of 8, 16 or 32 bits per pixel (depth 8, 15, 16, 24 or 30) and "
        L"8-bit screens with a fixed palette (StaticGray, StaticColor).";
    return Told(*host, text);
#else
    static_cast<void>(need);
    return HostChoice{};
#endif
}

HostChoice OpenSimulated(HostNeed) {
    auto simulated = std::make_shared<sim::SimulatedHost>(sim::SimulatedClock::Mode::RealTime);
    // Something to show: a desktop whose content keeps moving.
    sim::InstallDemoDesktop(simulated);
    return Opened(simulated);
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
    std::vector<std::string_view> accepted;
    for (const HostOption& option : kHostOptions) accepted.push_back(option.name);
    WarnUnknownSwitchValue("SKYRIFT_HOST", asked, accepted);
    return nullptr;
}

HostChoice Open(const HostOption& option, HostNeed need) {
    HostChoice choice = option.open(need);
    choice.kind = option.kind;
    return choice;
}

}  // namespace

HostChoice ChooseHost(std::span<const HostKind> usable, HostNeed need) {
    // Every switch is read at start, so that a misspelt one is said at once
    // rather than on the first failure it was meant to trace.
    TracedAreas();
    const HostOption* asked = AskedFor(usable);
    std::string problems;
    std::string notices;
    if (asked != nullptr) {
        HostChoice choice = Open(*asked, need);
        if (choice.host || choice.userTold) return choice;
        Say(std::string(asked->name) + " cannot be reached; choosing as without it");
        problems = choice.problem;
    }
    for (const HostKind kind : usable) {
        // The simulated desktop only when asked for; the asked one was tried.
        if (kind == HostKind::Simulated || (asked != nullptr && kind == asked->kind)) continue;
        HostChoice choice = Open(OptionOf(kind), need);
        if (choice.host || choice.userTold) {
            // The user named a display that did not serve: say why another does.
            if (!notices.empty()) {
                std::fprintf(stderr, "Velmar Skyrift: %s; using the %s host instead\n", notices.c_str(),
                             OptionOf(kind).name);
            }
            return choice;
        }
        if (!choice.problem.empty()) problems += (problems.empty() ? "" : "; ") + choice.problem;
        if (choice.named) notices += (notices.empty() ? "" : "; ") + choice.problem;
    }
    HostChoice none;
    none.problem = problems.empty() ? "no live desktop can show this program's windows" : problems;
    none.problem += kSimulatedHint;
    return none;
}

}  // namespace platform
