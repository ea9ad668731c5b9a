#include "WaylandWindows.h"

#include "WaylandWindow.h"
#include "hosts/x11/X11Host.h"

namespace platform::wayland {

WaylandWindows::WaylandWindows(std::string displayName, WaylandOutputs& outputs)
    : displayName_(std::move(displayName)), outputs_(outputs) {}

WaylandWindows::~WaylandWindows() = default;

x11::X11Host* WaylandWindows::XWayland() {
    std::lock_guard lock(xwaylandMutex_);
    if (!xwaylandTried_) {
        xwaylandTried_ = true;
        xwayland_ = x11::X11Host::Open();
    }
    return xwayland_.get();
}

std::unique_ptr<IHostWindow> WaylandWindows::CreateTopLevel(const HostWindowParams& params) {
    return WaylandWindow::Create(displayName_, params, outputs_.WindowRefreshHz());
}

std::unique_ptr<IHostWindow> WaylandWindows::WrapNative(uintptr_t nativeHandle) {
    x11::X11Host* xwayland = XWayland();
    if (xwayland == nullptr) return nullptr;
    return xwayland->Windows().WrapNative(nativeHandle);
}

}  // namespace platform::wayland
