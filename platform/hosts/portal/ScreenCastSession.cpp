#include "ScreenCastSession.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>

#include <thread>

#include "PortalRequests.h"

namespace platform::portal {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";

constexpr uint32_t kSourceMonitor = 1;
constexpr uint32_t kCursorEmbedded = 2;
constexpr uint32_t kCursorMetadata = 4;
constexpr uint32_t kPersistUntilRevoked = 2;

// Appends one "{sv}" entry; `value` points at the value as sd-bus reads
// basic types (the characters themselves for strings).
int AppendEntry(sd_bus_message* m, const char* key, char type, const void* value) {
    const char signature[2] = {type, '\0'};
    int r = sd_bus_message_open_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv");
    if (r >= 0) r = sd_bus_message_append_basic(m, SD_BUS_TYPE_STRING, key);
    if (r >= 0) r = sd_bus_message_open_container(m, SD_BUS_TYPE_VARIANT, signature);
    if (r >= 0) r = sd_bus_message_append_basic(m, type, value);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

int AppendOption(sd_bus_message* m, const char* key, const std::string& value) {
    return AppendEntry(m, key, SD_BUS_TYPE_STRING, value.c_str());
}

int AppendOption(sd_bus_message* m, const char* key, uint32_t value) {
    return AppendEntry(m, key, SD_BUS_TYPE_UINT32, &value);
}

int AppendFlag(sd_bus_message* m, const char* key, bool flag) {
    const int value = flag ? 1 : 0;
    return AppendEntry(m, key, SD_BUS_TYPE_BOOLEAN, &value);
}

MessagePtr NewCall(sd_bus* bus, const char* member) {
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus, &raw, kPortal, kPortalPath, kScreenCast, member) < 0) return nullptr;
    return MessagePtr(raw);
}

PortalOutcome BuildFailure(const char* step) {
    return {PortalResult::Failed, std::string("Could not build the portal request ") + step + "."};
}

bool ReadUintProperty(sd_bus* bus, const char* name, uint32_t& value, PortalOutcome& outcome) {
    BusError error;
    const int r = sd_bus_get_property_trivial(bus, kPortal, kPortalPath, kScreenCast, name, error.get(), 'u', &value);
    if (r < 0) {
        outcome = CallFailure(r, error, "the screen-cast properties");
        return false;
    }
    return true;
}

}  // namespace

BusPtr OpenSessionBus(std::chrono::milliseconds callTimeout) {
    sd_bus* raw = nullptr;
    if (sd_bus_open_user(&raw) < 0) return nullptr;
    BusPtr bus(raw);
    sd_bus_set_method_call_timeout(bus.get(), static_cast<uint64_t>(callTimeout.count()) * 1000);
    return bus;
}

ScreenCastSession::ScreenCastSession(BusPtr bus) : bus_(std::move(bus)) {}

ScreenCastSession::~ScreenCastSession() {
    if (sessionPath_.empty() || closed_ || asking_) return;
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus_.get(), &raw, kPortal, sessionPath_.c_str(), kSessionInterface, "Close") <
        0) {
        return;
    }
    MessagePtr close(raw);
    sd_bus_message_set_expect_reply(close.get(), 0);
    sd_bus_send(bus_.get(), close.get(), nullptr);
    sd_bus_flush(bus_.get());
}

PortalOutcome ScreenCastSession::Open(BusPtr bus, const ScreenCastRequest& request,
                                      std::unique_ptr<ScreenCastSession>& session) {
    session.reset();
    if (!bus) {
        return {PortalResult::Unavailable, "There is no session bus, so the desktop portal cannot be asked to share "
                                           "the screen."};
    }
    std::unique_ptr<ScreenCastSession> opening(new ScreenCastSession(std::move(bus)));
    sd_bus* b = opening->bus_.get();
    opening->callTimeout_ = request.callTimeout;
    sd_bus_set_method_call_timeout(b, static_cast<uint64_t>(request.callTimeout.count()) * 1000);

    PortalOutcome outcome;
    uint32_t version = 0;
    uint32_t sourceTypes = 0;
    if (!ReadUintProperty(b, "version", version, outcome)) {
        if (outcome.result == PortalResult::TimedOut) return outcome;
        std::this_thread::sleep_for(request.retryDelay);
        if (!ReadUintProperty(b, "version", version, outcome)) return outcome;
    }
    if (!ReadUintProperty(b, "AvailableSourceTypes", sourceTypes, outcome)) return outcome;
    if ((sourceTypes & kSourceMonitor) == 0) {
        return {PortalResult::Unavailable, "The desktop portal offers no monitors to share."};
    }
    uint32_t cursorModes = 0;
    if (version >= 2 && !ReadUintProperty(b, "AvailableCursorModes", cursorModes, outcome)) return outcome;

    PortalRequests requests(b);
    if (!requests.Listening()) {
        return {PortalResult::Failed, "Could not listen for the desktop portal's answers on the session bus."};
    }

    // CreateSession
    {
        MessagePtr call = NewCall(b, "CreateSession");
        const std::string token = requests.NextToken();
        const std::string sessionToken = requests.NextToken();
        if (!call || sd_bus_message_open_container(call.get(), SD_BUS_TYPE_ARRAY, "{sv}") < 0 ||
            AppendOption(call.get(), "handle_token", token) < 0 ||
            AppendOption(call.get(), "session_handle_token", sessionToken) < 0 ||
            sd_bus_message_close_container(call.get()) < 0) {
            return BuildFailure("CreateSession");
        }
        PortalResults results;
        outcome = requests.Exchange(call.get(), "CreateSession", request.callTimeout, results);
        if (!outcome.ok()) return outcome;
        if (results.sessionHandle.empty() || sd_bus_object_path_is_valid(results.sessionHandle.c_str()) <= 0) {
            return {PortalResult::Failed, "The desktop portal created a session without a valid handle."};
        }
        opening->sessionPath_ = results.sessionHandle;
    }
    const char* sessionPath = opening->sessionPath_.c_str();
    {
        const std::string rule = "type='signal',interface='org.freedesktop.portal.Session',member='Closed',path='" +
                                 opening->sessionPath_ + "'";
        sd_bus_slot* slot = nullptr;
        auto onClosed = [](sd_bus_message*, void* self, sd_bus_error*) -> int {
            static_cast<ScreenCastSession*>(self)->closed_ = true;
            return 0;
        };
        if (sd_bus_add_match(b, &slot, rule.c_str(), onClosed, opening.get()) >= 0) opening->closedMatch_.reset(slot);
    }

    // SelectSources: monitors; the pointer as metadata where offered, else in the picture.
    if ((cursorModes & kCursorMetadata) != 0 && !(request.cursorInPicture && (cursorModes & kCursorEmbedded) != 0)) {
        opening->cursor_ = CursorDelivery::Metadata;
    } else if ((cursorModes & kCursorEmbedded) != 0 || version < 2) {
        opening->cursor_ = CursorDelivery::Embedded;
    } else {
        opening->cursor_ = CursorDelivery::Hidden;
    }
    {
        MessagePtr call = NewCall(b, "SelectSources");
        const std::string token = requests.NextToken();
        int r = call ? sd_bus_message_append(call.get(), "o", sessionPath) : -1;
        if (r >= 0) r = sd_bus_message_open_container(call.get(), SD_BUS_TYPE_ARRAY, "{sv}");
        if (r >= 0) r = AppendOption(call.get(), "handle_token", token);
        if (r >= 0) r = AppendOption(call.get(), "types", kSourceMonitor);
        if (r >= 0) r = AppendFlag(call.get(), "multiple", request.multipleMonitors);
        if (r >= 0 && version >= 2 && opening->cursor_ != CursorDelivery::Hidden) {
            r = AppendOption(call.get(), "cursor_mode",
                             opening->cursor_ == CursorDelivery::Metadata ? kCursorMetadata : kCursorEmbedded);
        }
        if (r >= 0 && version >= 4) {
            r = AppendOption(call.get(), "persist_mode", kPersistUntilRevoked);
            if (r >= 0 && !request.restoreToken.empty()) {
                r = AppendOption(call.get(), "restore_token", request.restoreToken);
            }
        }
        if (r >= 0) r = sd_bus_message_close_container(call.get());
        if (r < 0) return BuildFailure("SelectSources");
        PortalResults results;
        opening->asking_ = true;
        outcome = requests.Exchange(call.get(), "SelectSources", request.choiceTimeout, results);
        opening->asking_ = outcome.result == PortalResult::TimedOut;
        if (!outcome.ok()) return outcome;
    }

    // Start: the desktop may ask the user here.
    {
        MessagePtr call = NewCall(b, "Start");
        const std::string token = requests.NextToken();
        int r = call ? sd_bus_message_append(call.get(), "os", sessionPath, "") : -1;
        if (r >= 0) r = sd_bus_message_open_container(call.get(), SD_BUS_TYPE_ARRAY, "{sv}");
        if (r >= 0) r = AppendOption(call.get(), "handle_token", token);
        if (r >= 0) r = sd_bus_message_close_container(call.get());
        if (r < 0) return BuildFailure("Start");
        PortalResults results;
        opening->asking_ = true;
        outcome = requests.Exchange(call.get(), "Start", request.choiceTimeout, results);
        opening->asking_ = outcome.result == PortalResult::TimedOut;
        if (!outcome.ok()) return outcome;
        if (results.streams.empty()) {
            return {PortalResult::Refused, "The desktop portal shared no screen, so there is nothing to mirror."};
        }
        opening->streams_ = std::move(results.streams);
        opening->restoreToken_ = std::move(results.restoreToken);
    }
    session = std::move(opening);
    return PortalOutcome::Success();
}

int ScreenCastSession::OpenPipeWireRemote(std::string* failure) {
    const auto fail = [failure](std::string why) {
        if (failure != nullptr) *failure = std::move(why);
        return -1;
    };
    if (Closed()) return fail("the session has ended");
    sd_bus* b = bus_.get();
    MessagePtr call = NewCall(b, "OpenPipeWireRemote");
    if (!call || sd_bus_message_append(call.get(), "oa{sv}", sessionPath_.c_str(), 0) < 0) {
        return fail("the request could not be built");
    }
    BusError error;
    sd_bus_message* rawReply = nullptr;
    if (const int r = sd_bus_call(b, call.get(), 0, error.get(), &rawReply); r < 0) {
        return fail(*error.message() != '\0' ? error.message() : std::strerror(-r));
    }
    MessagePtr reply(rawReply);
    int fd = -1;
    if (sd_bus_message_read(reply.get(), "h", &fd) < 0 || fd < 0) return fail("its answer held no connection");
    // The message owns its descriptor.
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    return own >= 0 ? own : fail(std::strerror(errno));
}

bool ScreenCastSession::Closed() {
    // Takes in whatever arrived meanwhile, the Closed signal among it.
    while (!closed_) {
        const int processed = sd_bus_process(bus_.get(), nullptr);
        if (processed < 0) closed_ = true;
        if (processed <= 0) break;
    }
    return closed_;
}

}  // namespace platform::portal
