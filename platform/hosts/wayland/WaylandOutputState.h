// What the compositor says about one output, and how that becomes the
// output of the adapter: the logical position, the size of the current mode
// turned the way the output is, and the transform as a rotation.
#pragma once

#include <cstdint>
#include <string>

#include "seam/Host.h"

namespace platform::wayland {

struct WaylandOutputState {
    std::string name;
    int32_t x = 0;  // logical position (xdg-output; else the wl_output position)
    int32_t y = 0;
    int32_t modeWidth = 0;  // pixels of the current mode, panel orientation
    int32_t modeHeight = 0;
    int32_t refreshMilliHz = 0;
    int32_t transform = 0;  // wl_output.transform
    bool operator==(const WaylandOutputState&) const = default;
};

// Flipped transforms keep their rotation; the frames are mirrored back while
// they are copied (see `TransformIsFlipped`).
DXGI_MODE_ROTATION RotationOf(int32_t transform);
bool TransformIsFlipped(int32_t transform);
HostOutputDesc DescribeOutput(const WaylandOutputState& state);
// Stable numbering: left to right, then top to bottom, then by name.
bool OutputComesBefore(const WaylandOutputState& a, const WaylandOutputState& b);

}  // namespace platform::wayland
