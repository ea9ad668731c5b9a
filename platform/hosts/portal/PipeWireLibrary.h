// libpipewire wants pw_init once per process before anything else.
#pragma once

namespace platform::portal {

void EnsurePipeWireInitialized();

}  // namespace platform::portal
