// How a conversation with the screen-cast portal ended, with a text a person
// can read when it did not work.
#pragma once

#include <string>

namespace platform::portal {

enum class PortalResult {
    Ok,
    Unavailable,  // no session bus, no portal, or no screen-cast interface
    Refused,      // the portal or the user said no
    Cancelled,    // the user closed the dialog
    TimedOut,     // no answer within the bound
    Failed,       // anything else: malformed answers, lost connection
};

struct PortalOutcome {
    PortalResult result = PortalResult::Ok;
    std::string message;

    bool ok() const { return result == PortalResult::Ok; }
    static PortalOutcome Success() { return {}; }
};

}  // namespace platform::portal
