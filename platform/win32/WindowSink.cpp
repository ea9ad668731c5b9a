#include "WindowSink.h"

#include "Window.h"

namespace platform::win32 {

// Pump runs on the window's own thread, so these sends are direct calls.
void WindowSink::OnClientResized(uint32_t width, uint32_t height) {
    SendMessageW(window_.Handle(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

void WindowSink::OnCloseRequested() { SendMessageW(window_.Handle(), WM_CLOSE, 0, 0); }

void WindowSink::OnDestroyed() {
    if (!window_.IsDestroyed()) DestroyWindow(window_.Handle());
}

void WindowSink::OnVisibilityChanged(bool visible) {
    if (!window_.IsDestroyed()) window_.NotifyVisibility(visible);
}

void WindowSink::OnInput(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    PostMessageW(window_.Handle(), message, wParam, lParam);
}

}  // namespace platform::win32
