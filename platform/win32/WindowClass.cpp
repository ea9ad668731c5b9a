#include "WindowClass.h"

#include <cwctype>

#include "EntryPoint.h"

namespace platform::win32 {
namespace {

// Class names below 0x10000 are atoms (MAKEINTATOM).
bool IsAtom(LPCWSTR nameOrAtom) { return reinterpret_cast<uintptr_t>(nameOrAtom) < 0x10000; }

std::wstring Folded(LPCWSTR name) {
    std::wstring folded(name);
    for (wchar_t& c : folded) c = wchar_t(std::towlower(wint_t(c)));
    return folded;
}

}  // namespace

WindowClassRegistry& WindowClassRegistry::Instance() {
    static WindowClassRegistry* const registry = new WindowClassRegistry;
    return *registry;
}

ATOM WindowClassRegistry::Register(const WNDCLASSEXW& description) {
    if (description.lpszClassName == nullptr || IsAtom(description.lpszClassName) ||
        *description.lpszClassName == L'\0' || description.lpfnWndProc == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER, ATOM(0));
    }
    std::wstring key = Folded(description.lpszClassName);
    std::lock_guard lock(mutex_);
    if (classes_.count(key) != 0) return Fail(ERROR_CLASS_ALREADY_EXISTS, ATOM(0));
    if (nextAtom_ == 0) return Fail(ERROR_NOT_ENOUGH_MEMORY, ATOM(0));  // every atom used
    auto windowClass = std::make_shared<WindowClass>(WindowClass{nextAtom_, description.lpszClassName,
                                                                 description.style, description.lpfnWndProc,
                                                                 description.hInstance, description.hCursor});
    classes_.emplace(std::move(key), windowClass);
    return nextAtom_++;
}

std::map<std::wstring, std::shared_ptr<const WindowClass>>::const_iterator WindowClassRegistry::FindLocked(
    LPCWSTR nameOrAtom) const {
    if (nameOrAtom == nullptr) return classes_.end();
    if (IsAtom(nameOrAtom)) {
        const auto atom = ATOM(reinterpret_cast<uintptr_t>(nameOrAtom));
        for (auto it = classes_.begin(); it != classes_.end(); ++it) {
            if (it->second->atom == atom) return it;
        }
        return classes_.end();
    }
    return classes_.find(Folded(nameOrAtom));
}

std::shared_ptr<const WindowClass> WindowClassRegistry::Find(LPCWSTR nameOrAtom) const {
    std::lock_guard lock(mutex_);
    auto it = FindLocked(nameOrAtom);
    return it == classes_.end() ? nullptr : it->second;
}

bool WindowClassRegistry::Unregister(LPCWSTR nameOrAtom) {
    std::lock_guard lock(mutex_);
    auto it = FindLocked(nameOrAtom);
    if (it == classes_.end()) return Fail(ERROR_CLASS_DOES_NOT_EXIST, false);
    if (it->second.use_count() > 1) return Fail(ERROR_CLASS_HAS_WINDOWS, false);
    classes_.erase(it);
    return true;
}

}  // namespace platform::win32

using namespace platform::win32;

extern "C" ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpwcx) {
    return Guarded<ATOM>(0, [&]() -> ATOM {
        if (PlannedLastError("RegisterClassExW")) return 0;
        if (lpwcx == nullptr || lpwcx->cbSize != sizeof(WNDCLASSEXW)) return Fail(ERROR_INVALID_PARAMETER, ATOM(0));
        return WindowClassRegistry::Instance().Register(*lpwcx);
    });
}

extern "C" BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE) {
    return Guarded<BOOL>(FALSE, [&] { return WindowClassRegistry::Instance().Unregister(lpClassName) ? TRUE : FALSE; });
}
