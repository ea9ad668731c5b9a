// The socket to an X server and the credentials it expects, found the way
// every X client finds them (the display name of X(7), the authority file
// of $XAUTHORITY or ~/.Xauthority), so that the connection's set-up can be
// read under our own deadline rather than libxcb's wait without one.
#pragma once

#include <chrono>
#include <string>

namespace platform::x11 {

struct X11Authority {
    std::string name;  // "MIT-MAGIC-COOKIE-1", or empty: none
    std::string data;
};

struct X11Socket {
    int fd = -1;  // -1 when the display cannot be reached
    int screen = 0;
    X11Authority authority;
    std::string problem;  // then why
};

// Local displays (":0", "unix:0") through the abstract socket, else the one
// in /tmp/.X11-unix; "host:0" over TCP. A connect that hangs counts against
// `deadline`.
X11Socket ConnectX11Socket(const std::string& displayName, std::chrono::steady_clock::time_point deadline);

}  // namespace platform::x11
