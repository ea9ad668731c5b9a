#include "FakePortal.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace portal_test {

namespace {

using platform::portal::BusPtr;
using platform::portal::MessagePtr;
using platform::portal::SlotPtr;

constexpr const char* kRequestPrefix = "/org/freedesktop/portal/desktop/request/fake/";
constexpr const char* kSessionPrefix = "/org/freedesktop/portal/desktop/session/fake/";

struct Options {
    std::string handleToken;
    std::string sessionToken;
    std::string restoreToken;
    uint32_t cursorMode = 0;
    uint32_t persistMode = 0;
    uint32_t types = 0;
    bool multiple = false;
};

bool ReadOptions(sd_bus_message* m, Options& options) {
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return false;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        const char* contents = nullptr;
        char type = 0;
        if (sd_bus_message_read(m, "s", &key) < 0 || sd_bus_message_peek_type(m, &type, &contents) < 0) return false;
        const std::string name = key;
        if (std::strcmp(contents, "s") == 0) {
            const char* value = nullptr;
            if (sd_bus_message_read(m, "v", "s", &value) < 0) return false;
            if (name == "handle_token") options.handleToken = value;
            if (name == "session_handle_token") options.sessionToken = value;
            if (name == "restore_token") options.restoreToken = value;
        } else if (std::strcmp(contents, "u") == 0) {
            uint32_t value = 0;
            if (sd_bus_message_read(m, "v", "u", &value) < 0) return false;
            if (name == "cursor_mode") options.cursorMode = value;
            if (name == "persist_mode") options.persistMode = value;
            if (name == "types") options.types = value;
        } else if (std::strcmp(contents, "b") == 0) {
            int value = 0;
            if (sd_bus_message_read(m, "v", "b", &value) < 0) return false;
            if (name == "multiple") options.multiple = value != 0;
        } else if (sd_bus_message_skip(m, "v") < 0) {
            return false;
        }
        if (sd_bus_message_exit_container(m) < 0) return false;
    }
    return sd_bus_message_exit_container(m) >= 0;
}

int AppendStreams(sd_bus_message* m, const std::vector<platform::portal::PortalStream>& streams) {
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", "streams");
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', "a(ua{sv})");
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(ua{sv})");
    for (const auto& stream : streams) {
        if (r >= 0) r = sd_bus_message_open_container(m, 'r', "ua{sv}");
        if (r >= 0) r = sd_bus_message_append(m, "u", stream.nodeId);
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
        if (r >= 0 && stream.hasPosition) r = sd_bus_message_append(m, "{sv}", "position", "(ii)", stream.x, stream.y);
        if (r >= 0 && stream.hasSize) {
            r = sd_bus_message_append(m, "{sv}", "size", "(ii)", stream.width, stream.height);
        }
        if (r >= 0) r = sd_bus_message_append(m, "{sv}", "source_type", "u", stream.sourceType);
        if (r >= 0) r = sd_bus_message_append(m, "{sv}", "id", "s", stream.id.c_str());
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

int OpenPipeWireSocket(const std::string& path) {
    if (path.empty()) return open("/dev/null", O_RDWR | O_CLOEXEC);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

FakePortal::FakePortal(FakePortalScript script) : script_(std::move(script)) {
    thread_ = std::thread([this] { Serve(); });
}

FakePortal::~FakePortal() {
    stop_ = true;
    thread_.join();
}

BusPtr FakePortal::Connect() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
    sd_bus* rawServer = nullptr;
    sd_bus* rawClient = nullptr;
    sd_bus_new(&rawServer);
    sd_bus_new(&rawClient);
    BusPtr server(rawServer);
    BusPtr client(rawClient);
    sd_id128_t id;
    sd_id128_randomize(&id);
    sd_bus_set_fd(server.get(), pair[0], pair[0]);
    sd_bus_set_server(server.get(), 1, id);
    sd_bus_negotiate_fds(server.get(), 1);
    sd_bus_set_fd(client.get(), pair[1], pair[1]);
    sd_bus_negotiate_fds(client.get(), 1);
    auto peer = std::make_unique<Peer>();
    sd_bus_slot* slot = nullptr;
    if (sd_bus_start(server.get()) < 0 || sd_bus_add_filter(server.get(), &slot, &FakePortal::OnMessage, this) < 0 ||
        sd_bus_start(client.get()) < 0) {
        return nullptr;
    }
    peer->filter.reset(slot);
    peer->bus = std::move(server);
    std::lock_guard lock(mutex_);
    peers_.push_back(std::move(peer));
    return client;
}

bool FakePortal::ServeSessionBus() {
    sd_bus* raw = nullptr;
    if (sd_bus_open_user(&raw) < 0) return false;
    BusPtr bus(raw);
    sd_bus_slot* slot = nullptr;
    if (sd_bus_request_name(bus.get(), "org.freedesktop.portal.Desktop", 0) < 0 ||
        sd_bus_add_filter(bus.get(), &slot, &FakePortal::OnMessage, this) < 0) {
        return false;
    }
    auto peer = std::make_unique<Peer>();
    peer->filter.reset(slot);
    peer->bus = std::move(bus);
    std::lock_guard lock(mutex_);
    peers_.push_back(std::move(peer));
    return true;
}

FakePortalRecord FakePortal::Record() {
    std::lock_guard lock(mutex_);
    return record_;
}

void FakePortal::SetScript(const FakePortalScript& script) {
    std::lock_guard lock(mutex_);
    script_ = script;
}

void FakePortal::CloseSessions() {
    std::lock_guard lock(mutex_);
    closeSessions_ = true;
}

int FakePortal::OnMessage(sd_bus_message* message, void* self, sd_bus_error*) {
    // Runs inside Serve, which holds the mutex.
    return static_cast<FakePortal*>(self)->Handle(sd_bus_message_get_bus(message), message);
}

int FakePortal::HandleProperty(sd_bus_message* m) {
    const char* interface = nullptr;
    const char* name = nullptr;
    if (sd_bus_message_read(m, "ss", &interface, &name) < 0) return -EINVAL;
    const std::string property = name;
    if (script_.failingPropertyReads > 0) {
        --script_.failingPropertyReads;
        return sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.InvalidArgs", "No such interface '%s'",
                                          interface);
    }
    uint32_t value = 0;
    if (property == "version") {
        value = script_.version;
    } else if (property == "AvailableSourceTypes") {
        value = script_.sourceTypes;
    } else if (property == "AvailableCursorModes") {
        value = script_.cursorModes;
    } else {
        return sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.UnknownProperty", "no %s", name);
    }
    return sd_bus_reply_method_return(m, "v", "u", value);
}

int FakePortal::HandleRequest(sd_bus* bus, sd_bus_message* m, const char* member) {
    const std::string method = member;
    record_.calls.push_back(method);
    const char* session = nullptr;
    const char* parent = nullptr;
    if (method == "SelectSources" && sd_bus_message_read(m, "o", &session) < 0) return -EINVAL;
    if (method == "Start" && sd_bus_message_read(m, "os", &session, &parent) < 0) return -EINVAL;
    Options options;
    if (!ReadOptions(m, options)) return -EINVAL;
    if (method == "SelectSources") {
        record_.restoreTokenAsked = options.restoreToken;
        record_.cursorModeAsked = options.cursorMode;
        record_.persistModeAsked = options.persistMode;
        record_.multipleAsked = options.multiple;
        record_.typesAsked = options.types;
    }
    const Answer answer = method == "CreateSession"   ? script_.createSession
                          : method == "SelectSources" ? script_.selectSources
                                                      : script_.start;
    if (answer == Answer::MethodError) {
        return sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.AccessDenied", "not for you");
    }
    const std::string request = kRequestPrefix + options.handleToken;
    int r = sd_bus_reply_method_return(m, "o", request.c_str());
    if (r < 0 || answer == Answer::Silence) return r;

    sd_bus_message* rawSignal = nullptr;
    r = sd_bus_message_new_signal(bus, &rawSignal, request.c_str(), "org.freedesktop.portal.Request", "Response");
    if (r < 0) return r;
    MessagePtr signal(rawSignal);
    const uint32_t code = answer == Answer::Grant ? 0 : answer == Answer::Cancel ? 1 : 2;
    r = sd_bus_message_append(signal.get(), "u", code);
    if (r >= 0) r = sd_bus_message_open_container(signal.get(), 'a', "{sv}");
    if (r >= 0 && answer == Answer::Grant) {
        if (method == "CreateSession") {
            const std::string path = kSessionPrefix + options.sessionToken;
            for (auto& peer : peers_) {
                if (peer->bus.get() == bus) peer->sessions.push_back(path);
            }
            r = sd_bus_message_append(signal.get(), "{sv}", "session_handle", "s", path.c_str());
        } else if (method == "Start") {
            r = AppendStreams(signal.get(), script_.streams);
            if (r >= 0 && !script_.restoreToken.empty()) {
                r = sd_bus_message_append(signal.get(), "{sv}", "restore_token", "s", script_.restoreToken.c_str());
            }
        }
    }
    if (r >= 0) r = sd_bus_message_close_container(signal.get());
    if (r >= 0) r = sd_bus_send(bus, signal.get(), nullptr);
    return r;
}

int FakePortal::Handle(sd_bus* bus, sd_bus_message* m) {
    uint8_t type = 0;
    if (sd_bus_message_get_type(m, &type) < 0 || type != SD_BUS_MESSAGE_METHOD_CALL) return 0;
    const char* interface = sd_bus_message_get_interface(m);
    const char* member = sd_bus_message_get_member(m);
    if (interface == nullptr || member == nullptr) return 0;
    const std::string iface = interface;
    const std::string name = member;
    int r = 0;
    if (iface == "org.freedesktop.DBus.Properties" && name == "Get") {
        r = HandleProperty(m);
    } else if (iface == "org.freedesktop.portal.ScreenCast" && name == "OpenPipeWireRemote") {
        record_.calls.push_back(name);
        const int fd = OpenPipeWireSocket(script_.pipeWireSocket);
        r = fd < 0 ? sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.Failed", "%s",
                                                script_.pipeWireError.c_str())
                   : sd_bus_reply_method_return(m, "h", fd);
        if (fd >= 0) close(fd);
    } else if (iface == "org.freedesktop.portal.ScreenCast") {
        r = HandleRequest(bus, m, member);
    } else if (iface == "org.freedesktop.portal.Request" && name == "Close") {
        ++record_.requestsClosed;
        if (sd_bus_message_get_expect_reply(m)) r = sd_bus_reply_method_return(m, "");
    } else if (iface == "org.freedesktop.portal.Session" && name == "Close") {
        ++record_.sessionsClosed;
        if (sd_bus_message_get_expect_reply(m)) r = sd_bus_reply_method_return(m, "");
    } else {
        r = sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.UnknownMethod", "no %s", member);
    }
    if (r < 0) sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.InvalidArgs", "bad call");
    return 1;
}

void FakePortal::Serve() {
    while (!stop_) {
        {
            std::lock_guard lock(mutex_);
            for (auto& peer : peers_) {
                if (!peer->bus) continue;
                int processed = 0;
                while ((processed = sd_bus_process(peer->bus.get(), nullptr)) > 0) {
                }
                if (processed < 0) {
                    peer->filter.reset();
                    peer->bus.reset();
                    continue;
                }
                if (closeSessions_) {
                    for (const std::string& session : peer->sessions) {
                        sd_bus_emit_signal(peer->bus.get(), session.c_str(), "org.freedesktop.portal.Session",
                                           "Closed", "a{sv}", 0);
                    }
                    peer->sessions.clear();
                }
                sd_bus_flush(peer->bus.get());
            }
            closeSessions_ = false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace portal_test
