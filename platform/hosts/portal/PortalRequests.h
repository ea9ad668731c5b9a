// The request pattern of the desktop portal: a method call returns the path
// of a Request object at once, and the real answer comes later as that
// object's Response signal. Listening starts before the first call, so an
// answer that overtakes the method reply is not missed.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "PortalOutcome.h"
#include "PortalResults.h"
#include "SdBus.h"

namespace platform::portal {

class PortalRequests {
public:
    explicit PortalRequests(sd_bus* bus);
    PortalRequests(const PortalRequests&) = delete;
    PortalRequests& operator=(const PortalRequests&) = delete;

    // False when the bus would not let us listen for answers.
    bool Listening() const { return match_ != nullptr; }
    // A handle token no other request of this process uses.
    std::string NextToken();
    // Sends `call` and waits at most `timeout` for its Response. `step` names
    // the call in the outcome's text.
    PortalOutcome Exchange(sd_bus_message* call, const char* step, std::chrono::milliseconds timeout,
                           PortalResults& results);

private:
    struct Arrived {
        std::string path;
        std::string sender;
        MessagePtr message;
    };
    static int OnResponse(sd_bus_message* message, void* self, sd_bus_error* error);
    const Arrived* Find(const std::string& path, const std::string& sender) const;
    void Abandon(const std::string& path, const std::string& sender);

    sd_bus* bus_;
    SlotPtr match_;
    std::vector<Arrived> arrived_;
    uint32_t counter_ = 0;
};

// The text and kind of outcome for a failed method call.
PortalOutcome CallFailure(int code, const BusError& error, const char* step);

}  // namespace platform::portal
