#include "PipeWireLibrary.h"

#include <pipewire/pipewire.h>

namespace platform::portal {

void EnsurePipeWireInitialized() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

std::mutex& PipeWireContextMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace platform::portal
