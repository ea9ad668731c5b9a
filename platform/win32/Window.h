// A window object behind an HWND: its procedure and data, the thread and
// queue that own it, and the native window (none for child windows).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <windows.h>

#include "WindowClass.h"
#include "WindowSink.h"
#include "seam/Host.h"

namespace platform::win32 {

class MessageQueue;

struct WindowParams {
    HWND handle = nullptr;
    HWND parent = nullptr;
    std::shared_ptr<MessageQueue> queue;
    std::shared_ptr<const WindowClass> windowClass;  // none for wrapped windows
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    DWORD style = 0;
    uint32_t clientWidth = 0;  // child windows, which have no native window
    uint32_t clientHeight = 0;
};

class Window {
public:
    using VisibilityListener = std::function<void(bool visible)>;

    explicit Window(WindowParams params);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return handle_; }
    HWND Parent() const { return parent_; }
    DWORD ThreadId() const;
    const std::shared_ptr<MessageQueue>& Queue() const { return queue_; }
    HINSTANCE Instance() const { return instance_; }
    DWORD Style() const { return style_; }

    WNDPROC Procedure() const { return procedure_; }
    WNDPROC ReplaceProcedure(WNDPROC procedure) { return procedure_.exchange(procedure); }
    LONG_PTR UserData() const { return userData_; }
    LONG_PTR ReplaceUserData(LONG_PTR value) { return userData_.exchange(value); }

    // Attaches the native window; the sink lives as long as this object.
    void AttachHost(std::shared_ptr<IHostWindow> host);
    std::shared_ptr<IHostWindow> Host() const;
    void GetClientSize(uint32_t& width, uint32_t& height) const;

    bool IsVisible() const { return visible_; }
    // Returns true the first time the window is shown.
    bool SetVisible(bool visible);

    // Once set, a window takes no more sent messages and DestroyWindow is
    // not entered again.
    bool BeginDestroy() { return !destroying_.exchange(true); }
    bool IsDestroyed() const { return destroying_; }
    // The native window goes (hidden, detached) and the class is let go.
    void ReleaseResources();

    uint64_t AddVisibilityListener(VisibilityListener listener);
    void RemoveVisibilityListener(uint64_t id);
    void NotifyVisibility(bool visible);

private:
    const HWND handle_;
    const HWND parent_;
    const std::shared_ptr<MessageQueue> queue_;
    const HINSTANCE instance_;
    const DWORD style_;
    const uint32_t childWidth_;
    const uint32_t childHeight_;
    std::atomic<WNDPROC> procedure_;
    std::atomic<LONG_PTR> userData_{0};
    std::atomic<bool> visible_{false};
    std::atomic<bool> everShown_{false};
    std::atomic<bool> destroying_{false};
    WindowSink sink_;

    mutable std::mutex mutex_;  // guards what follows
    std::shared_ptr<const WindowClass> windowClass_;
    std::shared_ptr<IHostWindow> host_;
    std::vector<std::pair<uint64_t, VisibilityListener>> listeners_;
};

}  // namespace platform::win32
