// The process-wide host. A replaced host is never destroyed: threads that
// fetched it before the switch may still be using it.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Host.h"

namespace platform {
namespace {

struct HostSlot {
    std::mutex mutex;
    std::vector<std::shared_ptr<IHost>> installed;  // keeps every host alive
    std::atomic<IHost*> current{nullptr};
};

// Deliberately never destroyed, so that threads still running at process
// exit can keep using their host.
HostSlot& Slot() {
    static HostSlot* const slot = new HostSlot;
    return *slot;
}

void InstallLocked(HostSlot& slot, std::shared_ptr<IHost> host) {
    IHost* raw = host.get();
    slot.installed.push_back(std::move(host));
    slot.current.store(raw, std::memory_order_release);
}

}  // namespace

IHost& CurrentHost() {
    HostSlot& slot = Slot();
    if (IHost* host = slot.current.load(std::memory_order_acquire)) return *host;
    std::fputs("internal error: a platform call was made before a host was installed (platform::SetCurrentHost)\n",
               stderr);
    std::abort();
}

void SetCurrentHost(std::shared_ptr<IHost> host) {
    HostSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    if (!host) {
        slot.current.store(nullptr, std::memory_order_release);
        return;
    }
    InstallLocked(slot, std::move(host));
}

}  // namespace platform
