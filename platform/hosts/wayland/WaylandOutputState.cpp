#include "WaylandOutputState.h"

#include <algorithm>
#include <tuple>

#include "hosts/toolkit/TextEncoding.h"

namespace platform::wayland {

DXGI_MODE_ROTATION RotationOf(int32_t transform) {
    switch (transform & 3) {
        case 1:
            return DXGI_MODE_ROTATION_ROTATE90;
        case 2:
            return DXGI_MODE_ROTATION_ROTATE180;
        case 3:
            return DXGI_MODE_ROTATION_ROTATE270;
        default:
            return DXGI_MODE_ROTATION_IDENTITY;
    }
}

bool TransformIsFlipped(int32_t transform) { return (transform & 4) != 0; }

namespace {

// The mode turned the way the desktop sees it.
void TurnedMode(const WaylandOutputState& state, int32_t& width, int32_t& height) {
    const bool quarterTurn = (state.transform & 1) != 0;
    width = quarterTurn ? state.modeHeight : state.modeWidth;
    height = quarterTurn ? state.modeWidth : state.modeHeight;
}

}  // namespace

RECT LogicalRect(const WaylandOutputState& state) {
    int32_t width = 0;
    int32_t height = 0;
    TurnedMode(state, width, height);
    // A logical size that would make the output more than 16 times denser
    // or sparser than its mode is a compositor's mistake: the whole scale
    // says more.
    const auto plausible = [](int32_t pixels, int32_t logical) {
        return logical > 0 && int64_t{logical} * 16 >= pixels && int64_t{pixels} * 16 >= logical;
    };
    if (plausible(width, state.logicalWidth) && plausible(height, state.logicalHeight)) {
        width = state.logicalWidth;
        height = state.logicalHeight;
    } else {
        const int32_t scale = std::max(state.scale, 1);
        width = (width + scale - 1) / scale;
        height = (height + scale - 1) / scale;
    }
    return RECT{state.x, state.y, static_cast<LONG>(int64_t{state.x} + width),
                static_cast<LONG>(int64_t{state.y} + height)};
}

toolkit::DesktopDensity DensityOf(const WaylandOutputState& state) {
    int32_t width = 0;
    int32_t height = 0;
    TurnedMode(state, width, height);
    const RECT logical = LogicalRect(state);
    const LONG logicalWidth = logical.right - logical.left;
    const LONG logicalHeight = logical.bottom - logical.top;
    if (width <= 0 || height <= 0 || logicalWidth <= 0 || logicalHeight <= 0) return {};
    return {static_cast<double>(width) / logicalWidth, static_cast<double>(height) / logicalHeight};
}

HostOutputDesc DescribeOutput(const WaylandOutputState& state, const toolkit::DesktopDensity& density) {
    HostOutputDesc desc;
    desc.name = toolkit::FromUtf8(state.name);
    desc.desktop = toolkit::ScaleLogicalRect(LogicalRect(state), density);
    desc.rotation = RotationOf(state.transform);
    desc.refreshHz = state.refreshMilliHz > 0 ? static_cast<uint32_t>((state.refreshMilliHz + 500) / 1000) : 60;
    return desc;
}

std::vector<HostOutputDesc> DescribeDesktop(const std::vector<WaylandOutputState>& states) {
    std::vector<toolkit::DesktopDensity> densities;
    for (const WaylandOutputState& state : states) densities.push_back(DensityOf(state));
    const toolkit::DesktopDensity density = toolkit::DensestOf(densities);
    std::vector<HostOutputDesc> descs;
    for (const WaylandOutputState& state : states) descs.push_back(DescribeOutput(state, density));
    return descs;
}

void FrameSizeOf(const HostOutputDesc& desc, uint32_t& width, uint32_t& height) {
    const auto across = static_cast<uint32_t>(std::max<LONG>(desc.desktop.right - desc.desktop.left, 0));
    const auto down = static_cast<uint32_t>(std::max<LONG>(desc.desktop.bottom - desc.desktop.top, 0));
    const bool quarterTurn = desc.rotation == DXGI_MODE_ROTATION_ROTATE90 || desc.rotation == DXGI_MODE_ROTATION_ROTATE270;
    width = quarterTurn ? down : across;
    height = quarterTurn ? across : down;
}

bool OutputComesBefore(const WaylandOutputState& a, const WaylandOutputState& b) {
    return std::tie(a.x, a.y, a.name) < std::tie(b.x, b.y, b.name);
}

}  // namespace platform::wayland
