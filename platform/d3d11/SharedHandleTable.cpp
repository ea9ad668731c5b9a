#include "SharedHandleTable.h"

#include <vector>

#include "TextureSurface.h"

namespace platform::d3d11 {

SharedHandleTable& SharedHandleTable::Instance() {
    // Never destroyed: surfaces may still unregister while statics go away.
    static SharedHandleTable* const table = new SharedHandleTable;
    return *table;
}

HANDLE SharedHandleTable::Register(const std::shared_ptr<TextureSurface>& surface) {
    std::lock_guard lock(mutex_);
    // Values look like kernel handles (multiples of 4, never 0) and are never reused.
    HANDLE handle = reinterpret_cast<HANDLE>(nextValue_);
    nextValue_ += 4;
    surfaces_.emplace(handle, surface);
    return handle;
}

void SharedHandleTable::Unregister(HANDLE handle) {
    std::lock_guard lock(mutex_);
    surfaces_.erase(handle);
}

std::shared_ptr<TextureSurface> SharedHandleTable::Find(HANDLE handle) {
    std::lock_guard lock(mutex_);
    auto it = surfaces_.find(handle);
    return it == surfaces_.end() ? nullptr : it->second.lock();
}

void SharedHandleTable::ForEach(const std::function<void(TextureSurface&)>& visit) {
    std::vector<std::shared_ptr<TextureSurface>> live;
    {
        std::lock_guard lock(mutex_);
        for (auto& [handle, weak] : surfaces_) {
            if (auto surface = weak.lock()) live.push_back(std::move(surface));
        }
    }
    for (auto& surface : live) visit(*surface);
}

}  // namespace platform::d3d11
