#include "FakeXServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace x11test {

namespace {

template <typename T>
void Put(std::vector<uint8_t>& out, T value) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

void Pad(std::vector<uint8_t>& out) { out.resize((out.size() + 3) / 4 * 4); }

}  // namespace

std::vector<uint8_t> SetupBytes(const SetupParts& parts) {
    std::vector<uint8_t> out;
    Put<uint8_t>(out, 1);  // success
    Put<uint8_t>(out, 0);
    Put<uint16_t>(out, 11);
    Put<uint16_t>(out, 0);
    Put<uint16_t>(out, 0);  // the length, filled in below
    Put<uint32_t>(out, 1);  // release
    Put<uint32_t>(out, 0x00200000);  // resource base
    Put<uint32_t>(out, 0x001FFFFF);  // resource mask
    Put<uint32_t>(out, 256);
    Put<uint16_t>(out, parts.vendorLength);
    Put<uint16_t>(out, 65535);
    Put<uint8_t>(out, parts.screenCount);
    Put<uint8_t>(out, parts.formatCount);
    Put<uint8_t>(out, 0);  // LSB first
    Put<uint8_t>(out, 0);
    Put<uint8_t>(out, 32);
    Put<uint8_t>(out, 32);
    Put<uint8_t>(out, 8);
    Put<uint8_t>(out, 255);
    Put<uint32_t>(out, 0);
    out.insert(out.end(), std::min<size_t>(parts.vendorLength, 8), 'V');
    Pad(out);
    // Formats: depth 1 and depth 24, as far as they are said to be there.
    const uint8_t formats[2][3] = {{1, 1, 32}, {24, 32, 32}};
    for (const auto& format : formats) {
        Put<uint8_t>(out, format[0]);
        Put<uint8_t>(out, format[1]);
        Put<uint8_t>(out, format[2]);
        out.insert(out.end(), 5, 0);
    }
    // The screen.
    Put<uint32_t>(out, 0x100);  // root
    Put<uint32_t>(out, 0x20);   // colormap
    Put<uint32_t>(out, 0xFFFFFF);
    Put<uint32_t>(out, 0);
    Put<uint32_t>(out, 0);
    Put<uint16_t>(out, 640);
    Put<uint16_t>(out, 480);
    Put<uint16_t>(out, 170);
    Put<uint16_t>(out, 127);
    Put<uint16_t>(out, 1);
    Put<uint16_t>(out, 1);
    Put<uint32_t>(out, parts.rootVisual);
    Put<uint8_t>(out, 0);
    Put<uint8_t>(out, 0);
    Put<uint8_t>(out, 24);  // root depth
    Put<uint8_t>(out, parts.depthCount);
    // Its one depth with its one visual.
    Put<uint8_t>(out, 24);
    Put<uint8_t>(out, 0);
    Put<uint16_t>(out, parts.visualCount);
    Put<uint32_t>(out, 0);
    Put<uint32_t>(out, 0x21);
    Put<uint8_t>(out, 4);  // TrueColor
    Put<uint8_t>(out, 8);
    Put<uint16_t>(out, 256);
    Put<uint32_t>(out, 0xFF0000);
    Put<uint32_t>(out, 0xFF00);
    Put<uint32_t>(out, 0xFF);
    Put<uint32_t>(out, 0);
    const auto units = static_cast<uint16_t>((out.size() - 8) / 4 + parts.extraUnits);
    std::memcpy(out.data() + 6, &units, 2);
    out.resize(out.size() - std::min(parts.cut, out.size()));
    return out;
}

FakeXServer::FakeXServer(std::vector<uint8_t> answer) : answer_(std::move(answer)) {
    if (pipe(wake_) != 0) return;
    // A display number no one else uses: its abstract socket name is free.
    for (int number = 7000 + getpid() % 1000; number < 9000 && listener_ < 0; ++number) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd, 8) == 0) {
            listener_ = fd;
            display_ = ":" + std::to_string(number);
        } else {
            close(fd);
        }
    }
    if (listener_ >= 0) serving_ = std::thread([this] { Serve(); });
}

FakeXServer::~FakeXServer() {
    if (serving_.joinable()) {
        const char stop = 0;
        static_cast<void>(write(wake_[1], &stop, 1));
        serving_.join();
    }
    for (int fd : clients_) close(fd);
    for (int fd : {listener_, wake_[0], wake_[1]}) {
        if (fd >= 0) close(fd);
    }
}

void FakeXServer::Serve() {
    for (;;) {
        pollfd descriptors[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(descriptors, 2, -1) < 0) continue;
        if (descriptors[1].revents != 0) return;
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        clients_.push_back(client);
        // The set-up request: 12 bytes, then the authority's name and data.
        uint8_t request[12];
        if (recv(client, request, sizeof request, MSG_WAITALL) != ssize_t(sizeof request)) continue;
        uint16_t nameLength = 0;
        uint16_t dataLength = 0;
        std::memcpy(&nameLength, request + 6, 2);
        std::memcpy(&dataLength, request + 8, 2);
        std::vector<uint8_t> rest((nameLength + 3) / 4 * 4 + (dataLength + 3) / 4 * 4);
        if (!rest.empty()) recv(client, rest.data(), rest.size(), MSG_WAITALL);
        if (!answer_.empty()) static_cast<void>(send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL));
    }
}

}  // namespace x11test
