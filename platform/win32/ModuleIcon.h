// The program's own icon, as Windows takes it from the executable's
// resources for a top-level window whose class names none: every top-level
// window made after it is set carries it to the host in its creation
// parameters.
#pragma once

#include <memory>

#include "seam/HostWindows.h"

namespace platform::win32 {

// Any thread; none (the default) leaves the icon to the desktop.
void SetModuleIcon(std::shared_ptr<const HostWindowIcon> icon);
std::shared_ptr<const HostWindowIcon> ModuleIcon();

}  // namespace platform::win32
