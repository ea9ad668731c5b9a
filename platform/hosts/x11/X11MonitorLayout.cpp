#include "X11MonitorLayout.h"

#include <algorithm>
#include <tuple>

namespace platform::x11 {

std::vector<HostOutputDesc> ArrangeMonitors(std::vector<X11Monitor> monitors, uint32_t screenWidth,
                                            uint32_t screenHeight) {
    std::stable_sort(monitors.begin(), monitors.end(), [](const X11Monitor& a, const X11Monitor& b) {
        return std::make_tuple(!a.primary, a.x, a.y) < std::make_tuple(!b.primary, b.x, b.y);
    });
    std::vector<HostOutputDesc> outputs;
    for (const X11Monitor& monitor : monitors) {
        // Monitors keep their place when the screen shrinks under them.
        const int64_t left = std::max<int64_t>(monitor.x, 0);
        const int64_t top = std::max<int64_t>(monitor.y, 0);
        const int64_t right = std::min<int64_t>(int64_t{monitor.x} + monitor.width, screenWidth);
        const int64_t bottom = std::min<int64_t>(int64_t{monitor.y} + monitor.height, screenHeight);
        if (right <= left || bottom <= top) continue;
        HostOutputDesc output;
        output.name = monitor.name;
        output.desktop = RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                              static_cast<LONG>(bottom)};
        output.refreshHz = monitor.refreshHz != 0 ? monitor.refreshHz : kDefaultRefreshHz;
        outputs.push_back(std::move(output));
    }
    if (outputs.empty() && screenWidth > 0 && screenHeight > 0) {
        HostOutputDesc screen;
        screen.name = L"screen";
        screen.desktop = RECT{0, 0, static_cast<LONG>(screenWidth), static_cast<LONG>(screenHeight)};
        screen.refreshHz = kDefaultRefreshHz;
        outputs.push_back(std::move(screen));
    }
    return outputs;
}

}  // namespace platform::x11
