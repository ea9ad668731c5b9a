// The windows registered for occlusion notices, process-wide: a registered
// window gets its message posted whenever its visibility changes, and once
// when a swap chain is created on it while it is visible.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include <windows.h>

namespace platform::dxgi {

class OcclusionRegistry {
public:
    static OcclusionRegistry& Instance();

    // The cookie (never 0), or 0 when `window` is no live window.
    DWORD Register(HWND window, UINT message);
    void Unregister(DWORD cookie);
    // Posts the message of every registration of `window`.
    void NotifyPresentable(HWND window);

private:
    struct Registration {
        HWND window;
        UINT message;
        uint64_t listener;
    };

    std::mutex mutex_;
    std::map<DWORD, Registration> registrations_;
    DWORD nextCookie_ = 1;
};

}  // namespace platform::dxgi
