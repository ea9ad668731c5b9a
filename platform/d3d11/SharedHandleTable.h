// Process-wide table of shared handles: what OpenSharedResource looks up, on
// any device. A handle lives as long as its surface.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <windows.h>

namespace platform::d3d11 {

class TextureSurface;

class SharedHandleTable {
public:
    static SharedHandleTable& Instance();

    HANDLE Register(const std::shared_ptr<TextureSurface>& surface);
    void Unregister(HANDLE handle);
    // Null for a handle that names no live surface.
    std::shared_ptr<TextureSurface> Find(HANDLE handle);
    // Calls `visit` for every live surface, without the table locked.
    void ForEach(const std::function<void(TextureSurface&)>& visit);

private:
    std::mutex mutex_;
    std::map<HANDLE, std::weak_ptr<TextureSurface>> surfaces_;
    uintptr_t nextValue_ = 0x40000002;
};

}  // namespace platform::d3d11
