// The process's window handles. As with kernel handles, values are never
// handed out twice.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <windows.h>

namespace platform::win32 {

class Window;

class WindowTable {
public:
    static WindowTable& Instance();

    HWND Reserve();
    void Insert(std::shared_ptr<Window> window);
    std::shared_ptr<Window> Lookup(HWND hwnd) const;
    void Remove(HWND hwnd);

private:
    WindowTable() = default;

    mutable std::mutex mutex_;
    uintptr_t next_ = 0x20002;
    std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows_;
};

}  // namespace platform::win32
