// The Wayland client library and the generated protocol bindings, included
// in one place: the Windows headers define `interface` as a keyword-like
// macro, which the Wayland headers use as a parameter name.
#pragma once

#pragma push_macro("interface")
#undef interface
#include <wayland-client.h>
#include <wayland-cursor.h>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#pragma pop_macro("interface")
