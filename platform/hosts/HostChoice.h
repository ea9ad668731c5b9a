// The one rule that picks the host a program runs on.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "seam/Host.h"

namespace platform {

enum class HostKind { Wayland, X11, Simulated };

// Every kind, best first: for a program that makes its own windows, which
// can live on any host.
inline constexpr HostKind kAnyHostKind[] = {HostKind::Wayland, HostKind::X11, HostKind::Simulated};

// What the program wants of the host: a desktop to mirror, or only a place
// for its message boxes (a program that only shows its usage needs no
// capture, and must not ask the desktop portal for a screen to get there).
enum class HostNeed { Mirror, MessageBoxes };

struct HostChoice {
    std::shared_ptr<IHost> host;  // none when no host to use can run
    HostKind kind = HostKind::Simulated;
    std::string problem;  // then why, as a sentence for the user
    // No host, and the user has been shown why in a message box: the program
    // ends quietly, with 0.
    bool userTold = false;
    // The host's display was named ($WAYLAND_DISPLAY, $DISPLAY) but did not
    // serve: when another host serves instead, standard error says why.
    bool named = false;
};

// The host for a program that can use the kinds in `usable` (best first; a
// program that wraps a toolkit's windows can use only the toolkit's window
// system and the simulated host). $SKYRIFT_HOST ("wayland", "x11", "sim")
// names the one to use (a name that is unknown, not usable or cannot be
// reached is said on standard error and left aside); without it, the first
// live desktop in `usable` that can be reached. The Wayland host is reached through
// $WAYLAND_DISPLAY and captures through the compositor's screen copy where
// offered, else through the desktop portal ("screencopy" or "portal" name the
// Wayland host with one of the two); when neither can capture, a message box
// says why and the choice has no host, with `userTold` (so also for an X
// screen whose pixels cannot be read). The simulated host, streaming a moving demo
// desktop, runs only when named: a live desktop that cannot be reached is no
// reason to show a made-up one, so the choice then has no host, and its
// problem says which displays were tried and why they failed. For
// HostNeed::MessageBoxes, a display that can be reached serves, whether or
// not it can be captured, and nothing is asked of the portal.
HostChoice ChooseHost(std::span<const HostKind> usable, HostNeed need = HostNeed::Mirror);

}  // namespace platform
