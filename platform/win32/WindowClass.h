// Registered window classes (RegisterClassExW, UnregisterClassW). Names
// compare without regard to case; a class can also be named by its atom.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <windows.h>

namespace platform::win32 {

struct WindowClass {
    ATOM atom = 0;
    std::wstring name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    HCURSOR cursor = nullptr;
};

class WindowClassRegistry {
public:
    static WindowClassRegistry& Instance();

    // The class's atom, or 0 with the last error set.
    ATOM Register(const WNDCLASSEXW& description);
    bool Unregister(LPCWSTR nameOrAtom);
    // Windows hold their class, so a class in use cannot be unregistered.
    std::shared_ptr<const WindowClass> Find(LPCWSTR nameOrAtom) const;

private:
    WindowClassRegistry() = default;
    std::map<std::wstring, std::shared_ptr<const WindowClass>>::const_iterator FindLocked(LPCWSTR nameOrAtom) const;

    mutable std::mutex mutex_;
    ATOM nextAtom_ = 0xC000;  // where the real registry's string atoms begin
    std::map<std::wstring, std::shared_ptr<const WindowClass>> classes_;  // by lower-case name
};

}  // namespace platform::win32
