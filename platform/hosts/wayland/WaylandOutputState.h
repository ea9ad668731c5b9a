// What the compositor says about one output, and how that becomes the
// output of the adapter: its logical place at the desktop's density (see
// DesktopDensity.h), and the transform as a rotation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/toolkit/DesktopDensity.h"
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
    int32_t scale = 1;      // wl_output.scale: whole, rounded up from a fractional scale
    int32_t logicalWidth = 0;  // xdg-output; 0 when not told
    int32_t logicalHeight = 0;
    bool operator==(const WaylandOutputState&) const = default;
};

// Flipped transforms keep their rotation; the frames are mirrored back while
// they are copied (see `TransformIsFlipped`).
DXGI_MODE_ROTATION RotationOf(int32_t transform);
bool TransformIsFlipped(int32_t transform);
// The output's place in logical units: the xdg-output size, or else (none
// told, or one no scale up to 16 explains) the turned mode divided by the
// whole scale.
RECT LogicalRect(const WaylandOutputState& state);
// Its own pixels per logical unit.
toolkit::DesktopDensity DensityOf(const WaylandOutputState& state);
// The output at the desktop's density: the densest output's (DensestOf).
HostOutputDesc DescribeOutput(const WaylandOutputState& state, const toolkit::DesktopDensity& density);
// Every output at the density of the densest one, in the order given.
std::vector<HostOutputDesc> DescribeDesktop(const std::vector<WaylandOutputState>& states);
// The size of its frames in its own (panel) orientation: its desktop
// rectangle turned back.
void FrameSizeOf(const HostOutputDesc& desc, uint32_t& width, uint32_t& height);
// Stable numbering: left to right, then top to bottom, then by name.
bool OutputComesBefore(const WaylandOutputState& a, const WaylandOutputState& b);

}  // namespace platform::wayland
