// What the DXGI layer and the toolkit glue need to know about Win32 windows:
// the native window behind a handle and its visibility changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <windows.h>

#include "seam/Host.h"

namespace platform::win32 {

// The native window behind `hwnd`; null for a handle that is no live window.
std::shared_ptr<IHostWindow> HostWindowOf(HWND hwnd);

// `listener(visible)` runs on the window's thread whenever the visibility of
// the window changes. Returns 0 for a handle that is no live window.
uint64_t AddVisibilityListener(HWND hwnd, std::function<void(bool visible)> listener);
void RemoveVisibilityListener(HWND hwnd, uint64_t id);

// Gives a window that a toolkit made (see IHostWindows::WrapNative) a window
// handle, owned by the calling thread, with DefWindowProcW as its procedure.
HWND WrapNativeWindow(uintptr_t nativeHandle);

}  // namespace platform::win32
