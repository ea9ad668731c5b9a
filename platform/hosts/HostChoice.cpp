#include "HostChoice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "hosts/sim/SimulatedDesktopDemo.h"
#include "hosts/sim/SimulatedHost.h"
#if SKYRIFT_HAVE_X11
#include "hosts/x11/X11Host.h"
#endif

namespace platform {
namespace {

constexpr const char* kSimulatedHint = "; SKYRIFT_HOST=sim runs the simulated desktop instead";

struct HostOption {
    HostKind kind;
    const char* name;  // as $SKYRIFT_HOST spells it
    // Null when the host cannot run, with the reason in `problem`.
    std::shared_ptr<IHost> (*open)(std::string& problem);
};

std::shared_ptr<IHost> OpenX11(std::string& problem) {
#if SKYRIFT_HAVE_X11
    return x11::X11Host::Open({}, &problem);
#else
    problem = "this build has no X11 host";
    return nullptr;
#endif
}

std::shared_ptr<IHost> OpenSimulated(std::string&) {
    auto simulated = std::make_shared<sim::SimulatedHost>(sim::SimulatedClock::Mode::RealTime);
    // Something to show: a desktop whose content keeps moving.
    sim::InstallDemoDesktop(simulated);
    return simulated;
}

constexpr HostOption kHostOptions[] = {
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

HostChoice Open(const HostOption& option) {
    HostChoice choice;
    choice.kind = option.kind;
    choice.host = option.open(choice.problem);
    if (choice.host) choice.problem.clear();
    return choice;
}

}  // namespace

HostChoice ChooseHost(std::span<const HostKind> usable) {
    if (const std::optional<HostKind> asked = AskedFor(usable)) {
        HostChoice choice = Open(OptionOf(*asked));
        if (!choice.host && *asked != HostKind::Simulated) choice.problem += kSimulatedHint;
        return choice;
    }
    std::string problems;
    for (const HostKind kind : usable) {
        if (kind == HostKind::Simulated) continue;  // only when asked for
        HostChoice choice = Open(OptionOf(kind));
        if (choice.host) return choice;
        problems += (problems.empty() ? "" : "; ") + choice.problem;
    }
    HostChoice none;
    none.problem = problems.empty() ? "no live desktop can show this program's windows" : problems;
    none.problem += kSimulatedHint;
    return none;
}

std::shared_ptr<IHost> MakeDefaultHost() {
    HostChoice choice = ChooseHost(kAnyHostKind);
    if (!choice.host) {
        // Nothing runs without a host. The programs choose first and say so
        // themselves; this is the last word for any other caller.
        std::fprintf(stderr, "%s\n", choice.problem.c_str());
        std::exit(EXIT_FAILURE);
    }
    return choice.host;
}

}  // namespace platform
