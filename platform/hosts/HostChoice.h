// The one rule that picks the host a program runs on.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "host/Host.h"

namespace platform {

enum class HostKind { Wayland, X11, Simulated };

// Every kind, best first: for a program that makes its own windows, which
// can live on any host.
inline constexpr HostKind kAnyHostKind[] = {HostKind::Wayland, HostKind::X11, HostKind::Simulated};

// The host for a program that can use the kinds in `usable` (best first; a
// program that wraps a toolkit's windows can use only the toolkit's window
// system and the simulated host). $SKYRIFT_HOST ("wayland", "x11", "sim") names the one
// to use; without it, or when the named one is not usable or cannot be
// reached (said on standard error), the first usable one that can be
// reached. The Wayland host is reached through $WAYLAND_DISPLAY and captures
// through the compositor's screen copy where offered, else through the
// desktop portal ("screencopy" or "portal" force one of the two); when
// neither can capture, a message box says why and the program ends. The
// simulated host, streaming a moving demo desktop, can always be reached and
// is the last resort.
std::shared_ptr<IHost> ChooseHost(std::span<const HostKind> usable);

}  // namespace platform
