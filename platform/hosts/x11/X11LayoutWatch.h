// The notices that say the output layout changed: RandR screen and CRTC
// notifications, and the ConfigureNotify on the root window with which the
// server announces a changed monitor list (RandR 1.5 has no event of its own).
#pragma once

#include <xcb/xcb.h>

#include "X11Connection.h"

namespace platform::x11 {

// Asks for the notices on `connection`; returns the cookies' check result
// through the usual event queue (unchecked).
xcb_void_cookie_t WatchLayout(X11Connection& connection);

bool IsLayoutNotice(const X11Connection& connection, const xcb_generic_event_t& event);

}  // namespace platform::x11
