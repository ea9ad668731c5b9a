// For tests and tools that hold a window handle: the simulated native window
// behind it (null when the handle is no live window of the simulated host).
// Test support: the simulated host itself knows nothing of the Win32 layer.
#pragma once

#include <memory>

#include "hosts/sim/SimulatedWindow.h"
#include "win32/WindowAccess.h"

namespace platform::sim {

inline std::shared_ptr<SimulatedWindow> SimulatedWindowOf(HWND hwnd) {
    const std::shared_ptr<IHostWindow> hostWindow = win32::HostWindowOf(hwnd);
    return SimulatedWindow::Behind(hostWindow.get());
}

}  // namespace platform::sim
