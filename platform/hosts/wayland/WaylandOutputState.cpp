#include "WaylandOutputState.h"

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

HostOutputDesc DescribeOutput(const WaylandOutputState& state) {
    HostOutputDesc desc;
    desc.name = toolkit::FromUtf8(state.name);
    const bool quarterTurn = (state.transform & 1) != 0;
    const int32_t width = quarterTurn ? state.modeHeight : state.modeWidth;
    const int32_t height = quarterTurn ? state.modeWidth : state.modeHeight;
    desc.desktop = RECT{state.x, state.y, state.x + width, state.y + height};
    desc.rotation = RotationOf(state.transform);
    desc.refreshHz = state.refreshMilliHz > 0 ? static_cast<uint32_t>((state.refreshMilliHz + 500) / 1000) : 60;
    return desc;
}

bool OutputComesBefore(const WaylandOutputState& a, const WaylandOutputState& b) {
    return std::tie(a.x, a.y, a.name) < std::tie(b.x, b.y, b.name);
}

}  // namespace platform::wayland
