// The host seam: everything outside the process that the platform layer
// needs, in parts (clock, fault plan, message boxes, native windows, outputs).
// The simulated host and the live X11 host implement it side by side; the
// Win32, Direct3D 11 and DXGI layers only ever talk to `platform::CurrentHost()`.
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

// The host in use. When none has been installed, the first call installs
// `MakeDefaultHost()`.
IHost& CurrentHost();
// Installs `host` for the whole process (tests install theirs before they start).
void SetCurrentHost(std::shared_ptr<IHost> host);
// Defined by the host-choice library (platform/hosts): the host that
// `ChooseHost` picks for a program whose windows may live on any host; when
// it has none, the process ends with the reason on standard error.
std::shared_ptr<IHost> MakeDefaultHost();

}  // namespace platform
