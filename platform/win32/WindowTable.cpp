#include "WindowTable.h"

#include "Window.h"

namespace platform::win32 {

WindowTable& WindowTable::Instance() {
    static WindowTable* const table = new WindowTable;  // outlives every thread
    return *table;
}

HWND WindowTable::Reserve() {
    std::lock_guard lock(mutex_);
    const uintptr_t value = next_;
    next_ += 2;
    return reinterpret_cast<HWND>(value);
}

void WindowTable::Insert(std::shared_ptr<Window> window) {
    const auto key = reinterpret_cast<uintptr_t>(window->Handle());
    std::lock_guard lock(mutex_);
    windows_[key] = std::move(window);
}

std::shared_ptr<Window> WindowTable::Lookup(HWND hwnd) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == windows_.end() ? nullptr : it->second;
}

void WindowTable::Remove(HWND hwnd) {
    std::shared_ptr<Window> last;  // destroyed after the lock is dropped
    std::lock_guard lock(mutex_);
    auto it = windows_.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == windows_.end()) return;
    last = std::move(it->second);
    windows_.erase(it);
}

}  // namespace platform::win32
