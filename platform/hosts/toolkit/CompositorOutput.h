// One output of a compositor as the host describes it to the engine, with
// the place it has in the compositor's logical units: what a second capture
// path (a screen-cast stream, placed in logical units) needs to put its
// picture exactly where the host's own outputs are.
#pragma once

#include "hosts/toolkit/DesktopDensity.h"
#include "seam/Host.h"

namespace platform::toolkit {

struct CompositorOutput {
    HostOutputDesc desc;  // desktop rectangle in composed pixels
    RECT logical{};
};

}  // namespace platform::toolkit
