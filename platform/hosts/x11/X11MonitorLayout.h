// Turns the monitors an X screen reports into the outputs of our one
// adapter: clipped to the screen, empty ones dropped, numbered primary first
// and then left to right, top to bottom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "seam/Host.h"

namespace platform::x11 {

struct X11Monitor {
    std::wstring name;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool primary = false;
    uint32_t refreshHz = 0;  // 0: unknown
};

inline constexpr uint32_t kDefaultRefreshHz = 60;

// An empty list, or one whose monitors all lie off the screen, gives the
// whole screen as one output.
std::vector<HostOutputDesc> ArrangeMonitors(std::vector<X11Monitor> monitors, uint32_t screenWidth,
                                            uint32_t screenHeight);

}  // namespace platform::x11
