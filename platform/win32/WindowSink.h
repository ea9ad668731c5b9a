// Turns one native window's notices into what its Win32 window receives.
#pragma once

#include <windows.h>

#include "seam/Host.h"

namespace platform::win32 {

class Window;

class WindowSink : public IHostWindowSink {
public:
    explicit WindowSink(Window& window) : window_(window) {}

    void OnClientResized(uint32_t width, uint32_t height) override;
    void OnCloseRequested() override;
    void OnDestroyed() override;
    void OnVisibilityChanged(bool visible) override;
    void OnInput(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

private:
    Window& window_;
};

}  // namespace platform::win32
