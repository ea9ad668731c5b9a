#include "WindowAccess.h"

#include "EntryPoint.h"
#include "MessageQueue.h"
#include "ThreadMessaging.h"
#include "Window.h"
#include "WindowTable.h"

namespace platform::win32 {

std::shared_ptr<IHostWindow> HostWindowOf(HWND hwnd) {
    const std::shared_ptr<Window> window = WindowTable::Instance().Lookup(hwnd);
    return window ? window->Host() : nullptr;
}

uint64_t AddVisibilityListener(HWND hwnd, std::function<void(bool visible)> listener) {
    const std::shared_ptr<Window> window = WindowTable::Instance().Lookup(hwnd);
    if (!window || !listener) return 0;
    return window->AddVisibilityListener(std::move(listener));
}

void RemoveVisibilityListener(HWND hwnd, uint64_t id) {
    if (const std::shared_ptr<Window> window = WindowTable::Instance().Lookup(hwnd)) {
        window->RemoveVisibilityListener(id);
    }
}

HWND WrapNativeWindow(uintptr_t nativeHandle) {
    return Guarded<HWND>(nullptr, [&]() -> HWND {
        std::shared_ptr<IHostWindow> host = CurrentHost().Windows().WrapNative(nativeHandle);
        if (!host) return Fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
        WindowParams params;
        params.handle = WindowTable::Instance().Reserve();
        params.queue = CurrentQueue();
        params.procedure = DefWindowProcW;
        params.style = WS_VISIBLE;
        auto window = std::make_shared<Window>(std::move(params));
        window->AttachHost(std::move(host));
        window->SetVisible(true);  // the toolkit has shown it already
        window->Queue()->AddWindow(window);
        WindowTable::Instance().Insert(window);
        return window->Handle();
    });
}

}  // namespace platform::win32
