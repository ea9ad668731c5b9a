// One video stream that a screen-cast session hands out, as the portal
// describes it.
#pragma once

#include <cstdint>
#include <string>

namespace platform::portal {

struct PortalStream {
    uint32_t nodeId = 0;  // the PipeWire node to connect to
    bool hasPosition = false;
    int32_t x = 0;  // logical position in the compositor's space
    int32_t y = 0;
    bool hasSize = false;
    int32_t width = 0;  // logical size
    int32_t height = 0;
    uint32_t sourceType = 0;
    std::string id;  // the portal's own name for the stream, may be empty
};

}  // namespace platform::portal
