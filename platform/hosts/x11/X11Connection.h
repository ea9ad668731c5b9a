// One client connection to an X server with its screen, root window and the
// extensions negotiated for it. Every thread that waits on X events has its
// own, so that nobody else consumes the events it polls for.
#pragma once

#include <memory>
#include <string>

#include <xcb/xcb.h>

#include "X11Extensions.h"

namespace platform::x11 {

class X11Connection {
public:
    // Null when the display cannot be reached, sends a malformed set-up or
    // does not answer within the peer deadline, with a sentence that says
    // so in `problem` when given. An empty name means $DISPLAY.
    static std::unique_ptr<X11Connection> Open(const std::string& displayName, std::string* problem = nullptr);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* Get() const { return connection_; }
    const xcb_screen_t& Screen() const { return *screen_; }
    xcb_window_t Root() const { return screen_->root; }
    const X11Extensions& Extensions() const { return extensions_; }
    int FileDescriptor() const { return xcb_get_file_descriptor(connection_); }
    bool Broken() const { return xcb_connection_has_error(connection_) != 0; }
    // Waits until the server has handled every request sent so far; every
    // event it generated meanwhile is then in our queue.
    bool Sync();

private:
    static std::unique_ptr<X11Connection> Connect(const std::string& displayName, std::string& problem);
    X11Connection(xcb_connection_t* connection, xcb_screen_t* screen);
    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
    X11Extensions extensions_;
};

}  // namespace platform::x11
