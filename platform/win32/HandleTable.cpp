#include "HandleTable.h"

#include "EntryPoint.h"

namespace platform::win32 {

HandleTable& HandleTable::Instance() {
    static HandleTable* const table = new HandleTable;  // outlives every thread
    return *table;
}

HANDLE HandleTable::Insert(std::shared_ptr<KernelObject> object) {
    std::lock_guard lock(mutex_);
    const uintptr_t value = next_;
    objects_.emplace(value, std::move(object));
    next_ += 4;
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> HandleTable::Lookup(HANDLE handle) const {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(reinterpret_cast<uintptr_t>(handle));
    return it == objects_.end() ? nullptr : it->second;
}

bool HandleTable::Remove(HANDLE handle) {
    std::shared_ptr<KernelObject> last;  // destroyed after the lock is dropped
    std::lock_guard lock(mutex_);
    auto it = objects_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == objects_.end()) return false;
    last = std::move(it->second);
    objects_.erase(it);
    return true;
}

}  // namespace platform::win32

extern "C" BOOL WINAPI CloseHandle(HANDLE hObject) {
    using namespace platform::win32;
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        if (!HandleTable::Instance().Remove(hObject)) return Fail(ERROR_INVALID_HANDLE, FALSE);
        return TRUE;
    });
}
