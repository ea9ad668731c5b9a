#include "PortalRequests.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform::portal {

namespace {

constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

uint64_t Microseconds(std::chrono::steady_clock::duration d) {
    return static_cast<uint64_t>(std::chrono::ceil<std::chrono::microseconds>(d).count());
}

std::string Seconds(std::chrono::milliseconds timeout) {
    return std::to_string((timeout.count() + 999) / 1000);
}

bool IsOneOf(const char* name, std::initializer_list<const char*> names) {
    for (const char* candidate : names) {
        if (std::strcmp(name, candidate) == 0) return true;
    }
    return false;
}

}  // namespace

PortalOutcome CallFailure(int code, const BusError& error, const char* step) {
    const std::string detail = *error.message() ? std::string(" (") + error.message() + ")" : std::string();
    if (code == -ETIMEDOUT || IsOneOf(error.name(), {"org.freedesktop.DBus.Error.NoReply",
                                                     "org.freedesktop.DBus.Error.Timeout"})) {
        return {PortalResult::TimedOut, std::string("The desktop portal did not answer ") + step + " in time."};
    }
    if (IsOneOf(error.name(), {"org.freedesktop.DBus.Error.AccessDenied", "org.freedesktop.portal.Error.NotAllowed"})) {
        return {PortalResult::Refused, std::string("The desktop portal refused ") + step + detail + "."};
    }
    if (IsOneOf(error.name(),
                {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
                 "org.freedesktop.DBus.Error.UnknownObject", "org.freedesktop.DBus.Error.UnknownInterface",
                 "org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownProperty"})) {
        return {PortalResult::Unavailable,
                std::string("No desktop portal for screen casting answers on the session bus") + detail + "."};
    }
    return {PortalResult::Failed, std::string("The desktop portal failed at ") + step + detail + "."};
}

PortalRequests::PortalRequests(sd_bus* bus) : bus_(bus) {
    sd_bus_slot* slot = nullptr;
    const char* rule = "type='signal',interface='org.freedesktop.portal.Request',member='Response'";
    if (sd_bus_add_match(bus_, &slot, rule, &PortalRequests::OnResponse, this) >= 0) match_.reset(slot);
}

std::string PortalRequests::NextToken() {
    // Tokens become parts of object paths: letters, digits and underscores only.
    static std::atomic<uint32_t> processWide{0};
    return "skyrift_" + std::to_string(getpid()) + "_" + std::to_string(++processWide) + "_" +
           std::to_string(++counter_);
}

int PortalRequests::OnResponse(sd_bus_message* message, void* self, sd_bus_error*) {
    auto& requests = *static_cast<PortalRequests*>(self);
    const char* path = sd_bus_message_get_path(message);
    const char* sender = sd_bus_message_get_sender(message);
    if (path == nullptr) return 0;
    requests.arrived_.push_back(Arrived{path, sender ? sender : "", MessagePtr(sd_bus_message_ref(message))});
    return 0;
}

const PortalRequests::Arrived* PortalRequests::Find(const std::string& path, const std::string& sender) const {
    for (const Arrived& arrived : arrived_) {
        // Only the portal that made the request may answer it.
        if (arrived.path == path && (sender.empty() || arrived.sender == sender)) return &arrived;
    }
    return nullptr;
}

void PortalRequests::Abandon(const std::string& path, const std::string& sender) {
    // Closes a dialog that may still be open; nobody waits for its answer.
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus_, &raw, sender.empty() ? nullptr : sender.c_str(), path.c_str(),
                                       kRequestInterface, "Close") < 0) {
        return;
    }
    MessagePtr close(raw);
    sd_bus_message_set_expect_reply(close.get(), 0);
    sd_bus_send(bus_, close.get(), nullptr);
    sd_bus_flush(bus_);
}

PortalOutcome PortalRequests::Exchange(sd_bus_message* call, const char* step, std::chrono::milliseconds timeout,
                                       PortalResults& results) {
    arrived_.clear();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    BusError error;
    sd_bus_message* rawReply = nullptr;
    const int called = sd_bus_call(bus_, call, 0, error.get(), &rawReply);
    MessagePtr reply(rawReply);
    if (called < 0) return CallFailure(called, error, step);
    const char* handle = nullptr;
    if (sd_bus_message_read(reply.get(), "o", &handle) < 0 || handle == nullptr) {
        return {PortalResult::Failed, std::string("The desktop portal gave a malformed answer to ") + step + "."};
    }
    const std::string path = handle;
    const std::string sender = sd_bus_message_get_sender(reply.get()) ? sd_bus_message_get_sender(reply.get()) : "";

    for (;;) {
        if (const Arrived* arrived = Find(path, sender)) {
            uint32_t response = 0;
            sd_bus_message* m = arrived->message.get();
            if (sd_bus_message_rewind(m, 1) < 0 || sd_bus_message_read(m, "u", &response) < 0) {
                return {PortalResult::Failed, std::string("The desktop portal gave a malformed answer to ") + step + "."};
            }
            if (response == 1) {
                return {PortalResult::Cancelled,
                        std::string("Screen sharing was cancelled (at ") + step + "), so there is nothing to mirror."};
            }
            if (response != 0) {
                return {PortalResult::Refused, std::string("The desktop portal refused to share the screen (at ") +
                                                   step + "), so there is nothing to mirror."};
            }
            if (!ReadPortalResults(m, results)) {
                return {PortalResult::Failed, std::string("The desktop portal gave a malformed answer to ") + step + "."};
            }
            return PortalOutcome::Success();
        }
        const int processed = sd_bus_process(bus_, nullptr);
        if (processed < 0) {
            return {PortalResult::Failed,
                    std::string("The connection to the desktop portal broke during ") + step + "."};
        }
        if (processed > 0) continue;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            Abandon(path, sender);
            return {PortalResult::TimedOut, std::string("The desktop portal did not answer ") + step + " within " +
                                                Seconds(timeout) + " seconds, so there is nothing to mirror."};
        }
        if (sd_bus_wait(bus_, Microseconds(deadline - now)) < 0) {
            return {PortalResult::Failed,
                    std::string("The connection to the desktop portal broke during ") + step + "."};
        }
    }
}

}  // namespace platform::portal
