// Which host a program runs on. SKYRIFT_HOST names one ("x11", or "sim" for
// the simulated demo desktop); without it, the live X11 desktop. A live
// desktop that cannot be reached is an error for the user to see, never a
// silent switch to the simulated one.
#pragma once

#include <memory>
#include <string>

#include "host/Host.h"

namespace platform {

struct HostChoice {
    std::shared_ptr<IHost> host;  // null when the chosen host cannot run
    std::string problem;          // then why, as a sentence for the user
};

HostChoice ChooseHost();

}  // namespace platform
