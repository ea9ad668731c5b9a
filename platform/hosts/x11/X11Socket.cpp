#include "X11Socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <X11/Xauth.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::x11 {

namespace {

// The address families of the authority file for TCP peers.
constexpr unsigned kFamilyInternet = 0;
constexpr unsigned kFamilyInternet6 = 6;
constexpr char kCookie[] = "MIT-MAGIC-COOKIE-1";

const char* kUnreachable = "no X server accepts a connection there (none is running, or it refused this client)";

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(left.count(), 60'000)));
}

// Connects without blocking past `deadline`; the socket is left blocking,
// as libxcb sets its own flags.
bool ConnectBefore(int fd, const sockaddr* address, socklen_t length, std::chrono::steady_clock::time_point deadline) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
    if (connect(fd, address, length) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN) return false;
        pollfd descriptor{fd, POLLOUT, 0};
        if (poll(&descriptor, 1, MillisecondsLeft(deadline)) <= 0) return false;
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return false;
    }
    return fcntl(fd, F_SETFL, flags) == 0;
}

int ConnectLocal(int display, std::chrono::steady_clock::time_point deadline) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
    // The abstract name first, as servers on Linux listen there too.
    for (const bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (ConnectBefore(fd, reinterpret_cast<const sockaddr*>(&address), length, deadline)) return fd;
        close(fd);
    }
    return -1;
}

int ConnectTcp(const std::string& host, int display, std::chrono::steady_clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(6000 + display).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (const addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
        fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0) continue;
        if (!ConnectBefore(fd, at->ai_addr, at->ai_addrlen, deadline)) {
            close(fd);
            fd = -1;
            continue;
        }
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    freeaddrinfo(found);
    return fd;
}

// The family and address the authority file files this peer under: the
// machine's name for local sockets and the loopback, else the address.
void AuthorityAddress(int fd, unsigned& family, std::string& address) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    family = FamilyLocal;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
        if (peer.ss_family == AF_INET) {
            const auto& in = reinterpret_cast<const sockaddr_in&>(peer);
            if ((ntohl(in.sin_addr.s_addr) >> 24) != 127) {
                family = kFamilyInternet;
                address.assign(reinterpret_cast<const char*>(&in.sin_addr), 4);
                return;
            }
        } else if (peer.ss_family == AF_INET6) {
            const auto& in6 = reinterpret_cast<const sockaddr_in6&>(peer);
            if (!IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr)) {
                family = kFamilyInternet6;
                address.assign(reinterpret_cast<const char*>(&in6.sin6_addr), 16);
                return;
            }
        }
    }
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    address = name;
}

X11Authority FindAuthority(int fd, int display) {
    unsigned family = FamilyLocal;
    std::string address;
    AuthorityAddress(fd, family, address);
    const std::string number = std::to_string(display);
    char* types[] = {const_cast<char*>(kCookie)};
    const int typeLengths[] = {static_cast<int>(sizeof kCookie - 1)};
    X11Authority authority;
    // The library keeps the file's name in a buffer shared between callers.
    static std::mutex lookingUp;
    std::lock_guard lock(lookingUp);
    Xauth* entry = XauGetBestAuthByAddr(family, static_cast<unsigned short>(address.size()), address.data(),
                                        static_cast<unsigned short>(number.size()), number.data(), 1, types,
                                        typeLengths);
    if (entry != nullptr) {
        authority.name.assign(entry->name, entry->name_length);
        authority.data.assign(entry->data, entry->data_length);
        XauDisposeAuth(entry);
    }
    return authority;
}

}  // namespace

X11Socket ConnectX11Socket(const std::string& displayName, std::chrono::steady_clock::time_point deadline) {
    X11Socket result;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(displayName.c_str(), &host, &display, &result.screen) == 0) {
        result.problem = "this is no valid display name";
        return result;
    }
    std::string hostName = host;
    std::free(host);
    const bool local = hostName.empty() || hostName == "unix";
    result.fd = local ? ConnectLocal(display, deadline) : ConnectTcp(hostName, display, deadline);
    if (result.fd < 0) {
        result.problem = kUnreachable;
        return result;
    }
    result.authority = FindAuthority(result.fd, display);
    return result;
}

}  // namespace platform::x11
