// The process's kernel handles. Handle values grow and are never handed out
// twice, so a stale handle fails with ERROR_INVALID_HANDLE instead of
// reaching another object.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <windows.h>

#include "KernelObject.h"

namespace platform::win32 {

class HandleTable {
public:
    static HandleTable& Instance();

    HANDLE Insert(std::shared_ptr<KernelObject> object);
    std::shared_ptr<KernelObject> Lookup(HANDLE handle) const;
    template <class T>
    std::shared_ptr<T> LookupAs(HANDLE handle) const {
        return std::dynamic_pointer_cast<T>(Lookup(handle));
    }
    bool Remove(HANDLE handle);

private:
    HandleTable() = default;

    mutable std::mutex mutex_;
    // Multiples of 4 from a start that no pseudo-handle uses.
    uintptr_t next_ = 0x1000;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects_;
};

}  // namespace platform::win32
