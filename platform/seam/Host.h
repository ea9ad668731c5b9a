// The host seam: everything outside the process that the platform layer
// needs, in parts (clock, fault plan, message boxes, native windows, outputs).
// The hosts in platform/hosts implement it side by side (the simulated
// desktop, X11, Wayland screen copy, and the Wayland host with the desktop
// portal's outputs); the Win32, Direct3D 11 and DXGI layers only ever talk to
// `platform::CurrentHost()`.
#pragma once

#include <memory>

#include "FaultPlan.h"
#include "HostClock.h"
#include "HostMessageBoxes.h"
#include "HostOutputs.h"
#include "HostWindows.h"

namespace platform {

class IHost {
public:
    virtual ~IHost() = default;
    virtual const char* Name() const = 0;
    virtual IHostClock& Clock() = 0;
    virtual FaultPlan& Faults() = 0;
    virtual IHostMessageBoxes& MessageBoxes() = 0;
    virtual IHostWindows& Windows() = 0;
    virtual IHostOutputs& Outputs() = 0;
};

// The host in use. Programs install theirs before they make their first
// platform call (platform::ChooseHost picks it), tests before they start;
// a call with none installed is a fault of the caller, which ends the
// process with a message rather than guess a desktop.
IHost& CurrentHost();
// Installs `host` for the whole process. Null uninstalls it.
void SetCurrentHost(std::shared_ptr<IHost> host);

}  // namespace platform
