#include "PipeWireLibrary.h"

#include <mutex>

#include <pipewire/pipewire.h>

namespace platform::portal {

void EnsurePipeWireInitialized() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

}  // namespace platform::portal
