#include "X11Connection.h"

#include <mutex>

#include "X11Reply.h"

namespace platform::x11 {

namespace {

const char* ConnectProblem(int error) {
    switch (error) {
        case XCB_CONN_CLOSED_PARSE_ERR:
            return "this is no valid display name";
        case XCB_CONN_CLOSED_INVALID_SCREEN:
            return "the X server has no such screen";
        case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
            return "out of memory";
        default:
            return "no X server accepts a connection there (none is running, or it refused this client)";
    }
}

}  // namespace

std::unique_ptr<X11Connection> X11Connection::Open(const std::string& displayName, std::string* problem) {
    int screenNumber = 0;
    xcb_connection_t* connection = nullptr;
    {
        // Capture threads connect at the same time, and finding the
        // authority file goes through a buffer libXau shares between callers.
        static std::mutex connecting;
        std::lock_guard lock(connecting);
        connection = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    }
    if (connection == nullptr) {
        if (problem != nullptr) *problem = ConnectProblem(XCB_CONN_CLOSED_MEM_INSUFFICIENT);
        return nullptr;
    }
    if (const int error = xcb_connection_has_error(connection)) {
        if (problem != nullptr) *problem = ConnectProblem(error);
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) {
        if (problem != nullptr) *problem = ConnectProblem(XCB_CONN_CLOSED_INVALID_SCREEN);
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(connection, screens.data));
}

X11Connection::X11Connection(xcb_connection_t* connection, xcb_screen_t* screen)
    : connection_(connection), screen_(screen), extensions_(QueryExtensions(connection)) {}

X11Connection::~X11Connection() { xcb_disconnect(connection_); }

bool X11Connection::Sync() {
    auto reply = TakeReply(xcb_get_input_focus_reply, connection_, xcb_get_input_focus(connection_));
    return reply != nullptr;
}

}  // namespace platform::x11
