#include "X11Windows.h"

#include "X11Window.h"

namespace platform::x11 {

std::unique_ptr<IHostWindow> X11Windows::CreateTopLevel(const HostWindowParams& params) {
    return X11Window::Create(displayName_, params, outputs_.WindowRefresh(), ownWindows_);
}

std::unique_ptr<IHostWindow> X11Windows::WrapNative(uintptr_t nativeHandle) {
    if (nativeHandle == 0 || nativeHandle > UINT32_MAX) return nullptr;
    return X11Window::Wrap(displayName_, static_cast<xcb_window_t>(nativeHandle), outputs_.WindowRefresh(),
                           ownWindows_);
}

}  // namespace platform::x11
