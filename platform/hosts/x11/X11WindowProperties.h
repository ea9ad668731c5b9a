// The properties by which window managers, docks and task lists know a
// top-level window of ours (ICCCM and EWMH): its title in the old and the new
// form, its program (WM_CLASS, the process and its machine), the place and
// size it asked for, the icon its creation parameters carry, and the close
// protocol.
#pragma once

#include <cstdint>

#include <xcb/xcb.h>

#include "seam/HostWindows.h"

namespace platform::x11 {

struct X11WindowAtoms {
    xcb_atom_t wmProtocols = XCB_ATOM_NONE;
    xcb_atom_t wmDeleteWindow = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t compoundText = XCB_ATOM_NONE;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t netWmPid = XCB_ATOM_NONE;
    xcb_atom_t netWmIcon = XCB_ATOM_NONE;
};

X11WindowAtoms InternWindowAtoms(xcb_connection_t* connection);

// `width` x `height`: the client size the window was made with.
void SetWindowProperties(xcb_connection_t* connection, xcb_window_t window, const X11WindowAtoms& atoms,
                         const HostWindowParams& params, uint32_t width, uint32_t height);

}  // namespace platform::x11
