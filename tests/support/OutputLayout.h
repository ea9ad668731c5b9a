// Host outputs as tests describe them, and the part of the desktop a set of
// them covers.
#pragma once

#include <algorithm>
#include <vector>

#include "seam/HostOutputs.h"

namespace test_support {

inline platform::HostOutputDesc MakeOutput(const wchar_t* name, RECT desktop,
                                           DXGI_MODE_ROTATION rotation = DXGI_MODE_ROTATION_IDENTITY) {
    platform::HostOutputDesc desc;
    desc.name = name;
    desc.desktop = desktop;
    desc.rotation = rotation;
    return desc;
}

// The union of the outputs' desktop rectangles; an empty rectangle for no outputs.
inline RECT DesktopBoundsOf(const std::vector<platform::HostOutputDesc>& outputs) {
    if (outputs.empty()) return RECT{};
    RECT bounds = outputs.front().desktop;
    for (const platform::HostOutputDesc& output : outputs) {
        bounds.left = std::min(bounds.left, output.desktop.left);
        bounds.top = std::min(bounds.top, output.desktop.top);
        bounds.right = std::max(bounds.right, output.desktop.right);
        bounds.bottom = std::max(bounds.bottom, output.desktop.bottom);
    }
    return bounds;
}

}  // namespace test_support
