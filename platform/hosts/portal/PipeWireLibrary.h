// libpipewire wants pw_init once per process before anything else, and the
// making of a context, or its connection, one thread at a time: both read
// the user's name with getpwuid, whose answer lives in one static buffer.
#pragma once

#include <mutex>

namespace platform::portal {

void EnsurePipeWireInitialized();
// Held while a context is made and connected.
std::mutex& PipeWireContextMutex();

}  // namespace platform::portal
