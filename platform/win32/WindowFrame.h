// The fixed frame metrics: how far the outer rectangle of a window with a
// given style reaches beyond its client area.
#pragma once

#include <windows.h>

namespace platform::win32 {

struct FrameMargins {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

FrameMargins FrameMarginsOf(DWORD style, bool menu);

}  // namespace platform::win32
