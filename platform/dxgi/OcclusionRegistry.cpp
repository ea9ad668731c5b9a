#include "OcclusionRegistry.h"

#include <vector>

#include "win32/WindowAccess.h"

namespace platform::dxgi {

OcclusionRegistry& OcclusionRegistry::Instance() {
    // Never destroyed: factories may unregister while statics go away.
    static OcclusionRegistry* const registry = new OcclusionRegistry;
    return *registry;
}

DWORD OcclusionRegistry::Register(HWND window, UINT message) {
    const uint64_t listener = win32::AddVisibilityListener(
        window, [window, message](bool) { PostMessageW(window, message, 0, 0); });
    if (listener == 0) return 0;
    std::lock_guard lock(mutex_);
    DWORD cookie = nextCookie_;
    while (cookie == 0 || registrations_.count(cookie) != 0) ++cookie;
    nextCookie_ = cookie + 1;
    registrations_.emplace(cookie, Registration{window, message, listener});
    return cookie;
}

void OcclusionRegistry::Unregister(DWORD cookie) {
    Registration registration{};
    {
        std::lock_guard lock(mutex_);
        auto it = registrations_.find(cookie);
        if (it == registrations_.end()) return;
        registration = it->second;
        registrations_.erase(it);
    }
    win32::RemoveVisibilityListener(registration.window, registration.listener);
}

void OcclusionRegistry::NotifyPresentable(HWND window) {
    std::vector<UINT> messages;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [cookie, registration] : registrations_) {
            if (registration.window == window) messages.push_back(registration.message);
        }
    }
    for (UINT message : messages) PostMessageW(window, message, 0, 0);
}

}  // namespace platform::dxgi
