// One kernel object handle (an event, a thread), closed when its owner goes.
#pragma once

#include <utility>

#include <windows.h>

class TOwnedHandle {
public:
    explicit TOwnedHandle(HANDLE Handle = nullptr) noexcept : Handle(Handle) {}
    TOwnedHandle(TOwnedHandle&& Other) noexcept : Handle(std::exchange(Other.Handle, nullptr)) {}
    TOwnedHandle& operator=(TOwnedHandle&& Other) noexcept {
        if (this != &Other) {
            Close();
            Handle = std::exchange(Other.Handle, nullptr);
        }
        return *this;
    }
    TOwnedHandle(const TOwnedHandle&) = delete;
    TOwnedHandle& operator=(const TOwnedHandle&) = delete;
    ~TOwnedHandle() { Close(); }

    HANDLE Get() const noexcept { return Handle; }
    explicit operator bool() const noexcept { return Handle != nullptr; }

    void Close() noexcept {
        if (Handle) CloseHandle(std::exchange(Handle, nullptr));
    }

private:
    HANDLE Handle;
};
