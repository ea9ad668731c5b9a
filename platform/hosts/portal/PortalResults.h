// Reading the a{sv} result dictionaries of portal responses.
#pragma once

#include <string>
#include <vector>

#include <systemd/sd-bus.h>

#include "PortalStream.h"

namespace platform::portal {

// What the responses of CreateSession, SelectSources and Start can carry.
struct PortalResults {
    std::string sessionHandle;
    std::vector<PortalStream> streams;
    std::string restoreToken;
};

// Reads an a{sv} at the message's read position; unknown keys are skipped.
// False when the message does not hold what the keys promise. Values out of
// range (a size past 16384, a place past 2^24, a token we could not keep)
// count as absent, and streams past the 16th are left out.
bool ReadPortalResults(sd_bus_message* message, PortalResults& results);

}  // namespace platform::portal
