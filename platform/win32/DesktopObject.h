// Desktop objects (OpenInputDesktop, SetThreadDesktop, CloseDesktop).
#pragma once

#include "KernelObject.h"

namespace platform::win32 {

// The one input desktop of the session; there is nothing in it to keep.
class DesktopObject : public KernelObject {};

}  // namespace platform::win32
