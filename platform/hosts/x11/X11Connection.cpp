#include "X11Connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <span>
#include <thread>

#include "X11Reply.h"
#include "X11SetupCheck.h"
#include "X11Socket.h"
#include "hosts/toolkit/PeerDeadline.h"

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

// libxcb reads the set-up on the caller's thread and waits for it without a
// deadline. So it reads on a thread of its own, over a socket we opened;
// past the deadline, shutting the socket down (through a duplicate of ours,
// which stays valid whatever libxcb has closed meanwhile) ends its read, and
// the thread returns.
xcb_connection_t* ConnectBefore(X11Socket& socket, std::chrono::steady_clock::time_point deadline, bool& answered) {
    const int watch = dup(socket.fd);
    xcb_auth_info_t authority{};
    authority.namelen = static_cast<int>(socket.authority.name.size());
    authority.name = socket.authority.name.data();
    authority.datalen = static_cast<int>(socket.authority.data.size());
    authority.data = socket.authority.data.data();
    const bool withAuthority = !socket.authority.name.empty();
    std::packaged_task<xcb_connection_t*()> connecting(
        [&] { return xcb_connect_to_fd(socket.fd, withAuthority ? &authority : nullptr); });
    std::future<xcb_connection_t*> connected = connecting.get_future();
    std::thread reader(std::move(connecting));
    answered = connected.wait_until(deadline) == std::future_status::ready;
    if (!answered && watch >= 0) shutdown(watch, SHUT_RDWR);
    reader.join();
    if (watch >= 0) close(watch);
    return connected.get();
}

}  // namespace

std::unique_ptr<X11Connection> X11Connection::Open(const std::string& displayName, std::string* problem) {
    std::string why;
    std::unique_ptr<X11Connection> connection = Connect(displayName, why);
    if (!connection && problem != nullptr) *problem = why;
    return connection;
}

std::unique_ptr<X11Connection> X11Connection::Connect(const std::string& displayName, std::string& problem) {
    const std::string name = displayName.empty() ? (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") : displayName;
    const std::string silent = "the X server at " + name + " did not answer within " + toolkit::PeerDeadlineText();
    const auto deadline = std::chrono::steady_clock::now() + toolkit::PeerDeadline();
    X11Socket socket = ConnectX11Socket(name, deadline);
    if (socket.fd < 0) {
        problem = "cannot open the X display \"" + name + "\": " + socket.problem;
        return nullptr;
    }
    bool answered = false;
    xcb_connection_t* connection = ConnectBefore(socket, deadline, answered);
    if (!answered) {
        problem = silent;
        xcb_disconnect(connection);
        return nullptr;
    }
    if (const int error = xcb_connection_has_error(connection)) {
        problem = "cannot open the X display \"" + name + "\": " + ConnectProblem(error);
        xcb_disconnect(connection);
        return nullptr;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const std::span<const uint8_t> setupBytes(reinterpret_cast<const uint8_t*>(setup), 8 + size_t{setup->length} * 4);
    if (!SetupWellFormed(setupBytes)) {
        problem = "the X server at " + name + " sent a malformed connection set-up";
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < socket.screen && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) {
        problem = "cannot open the X display \"" + name + "\": " + ConnectProblem(XCB_CONN_CLOSED_INVALID_SCREEN);
        xcb_disconnect(connection);
        return nullptr;
    }
    // libxcb asks for the extensions' opcodes and the request size limit
    // when first needed and then waits without a deadline: asked for here,
    // and once the round trip after them is back, their answers are queued.
    AskForExtensions(connection);
    bool answering = RoundTrip(connection);
    // Its own question waits for BIG-REQUESTS' opcode, which is there now.
    if (answering) xcb_prefetch_maximum_request_length(connection);
    if (!answering || !RoundTrip(connection)) {
        problem = silent;
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(connection, screens.data));
}

X11Connection::X11Connection(xcb_connection_t* connection, xcb_screen_t* screen)
    : connection_(connection), screen_(screen), extensions_(QueryExtensions(connection)) {}

X11Connection::~X11Connection() { xcb_disconnect(connection_); }

bool X11Connection::Sync() { return RoundTrip(connection_); }

}  // namespace platform::x11
