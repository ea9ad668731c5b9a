// The Wayland host's windows: xdg-shell toplevels for top-level windows;
// windows a toolkit made on XWayland (the form viewer's) are wrapped by an
// X11 host on XWayland's display, opened on first use.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "WaylandOutputs.h"
#include "seam/HostWindows.h"

namespace platform::x11 {
class X11Host;
}

namespace platform::wayland {

class WaylandWindows final : public IHostWindows {
public:
    // `outputs` outlives this object (both belong to the host).
    WaylandWindows(std::string displayName, WaylandOutputs& outputs);
    ~WaylandWindows() override;

    std::unique_ptr<IHostWindow> CreateTopLevel(const HostWindowParams& params) override;
    // A window a toolkit made on XWayland, by its X window id.
    std::unique_ptr<IHostWindow> WrapNative(uintptr_t nativeHandle) override;

private:
    // The X server of XWayland, opened on first use; null when there is none.
    x11::X11Host* XWayland();

    const std::string displayName_;
    WaylandOutputs& outputs_;
    std::mutex xwaylandMutex_;
    bool xwaylandTried_ = false;
    std::shared_ptr<x11::X11Host> xwayland_;
};

}  // namespace platform::wayland
