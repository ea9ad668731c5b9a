// Creating, showing, querying and destroying windows, their procedures and
// data (CreateWindowExW ... CallWindowProcW).
#include <algorithm>
#include <string>

#include "EntryPoint.h"
#include "MessageQueue.h"
#include "ModuleIcon.h"
#include "ThreadMessaging.h"
#include "Window.h"
#include "WindowDispatch.h"
#include "WindowFrame.h"
#include "WindowTable.h"
#include "seam/Host.h"

namespace platform::win32 {
namespace {

constexpr int kDefaultOuterWidth = 800;
constexpr int kDefaultOuterHeight = 600;

uint32_t ClientExtent(int outer, LONG marginA, LONG marginB) {
    return uint32_t(std::max<int64_t>(0, int64_t(outer) - marginA - marginB));
}

// Window creation without its messages; null with the last error set.
std::shared_ptr<Window> MakeWindow(DWORD style, HWND parent, const std::shared_ptr<const WindowClass>& windowClass,
                                   LPCWSTR title, int x, int y, int width, int height, HINSTANCE instance) {
    if ((style & WS_CHILD) != 0) {
        if (parent == nullptr) return Fail(ERROR_TLW_WITH_WSCHILD, std::shared_ptr<Window>());
    }
    if (parent != nullptr && !WindowTable::Instance().Lookup(parent)) {
        return Fail(ERROR_INVALID_WINDOW_HANDLE, std::shared_ptr<Window>());
    }
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = kDefaultOuterWidth;
        height = kDefaultOuterHeight;
    }
    const FrameMargins margins = FrameMarginsOf(style, false);
    const uint32_t clientWidth = ClientExtent(width, margins.left, margins.right);
    const uint32_t clientHeight = ClientExtent(height, margins.top, margins.bottom);

    std::shared_ptr<IHostWindow> host;
    if ((style & WS_CHILD) == 0) {
        HostWindowParams params;
        params.title = title != nullptr ? title : L"";
        params.x = x + margins.left;
        params.y = y + margins.top;
        params.clientWidth = clientWidth;
        params.clientHeight = clientHeight;
        params.className = windowClass->name;
        params.icon = ModuleIcon();
        host = CurrentHost().Windows().CreateTopLevel(params);
        if (!host) return Fail(ERROR_NOT_ENOUGH_MEMORY, std::shared_ptr<Window>());
    }

    WindowParams params;
    params.handle = WindowTable::Instance().Reserve();
    params.parent = parent;
    params.queue = CurrentQueue();
    params.windowClass = windowClass;
    params.procedure = windowClass->procedure;
    params.instance = instance;
    params.style = style;
    params.clientWidth = clientWidth;
    params.clientHeight = clientHeight;
    auto window = std::make_shared<Window>(std::move(params));
    if (host) window->AttachHost(std::move(host));
    window->Queue()->AddWindow(window);
    WindowTable::Instance().Insert(window);
    return window;
}

// The end of a window: with WM_DESTROY and WM_NCDESTROY when `notify`.
void FinishWindow(const std::shared_ptr<Window>& window, bool notify) {
    if (auto host = window->Host()) host->Show(false);
    window->SetVisible(false);
    if (notify) {
        CallProcedure(*window, WM_DESTROY, 0, 0);
        CallProcedure(*window, WM_NCDESTROY, 0, 0);
    }
    window->ReleaseResources();
    window->Queue()->AbandonSentTo(window->Handle());
    window->Queue()->RemoveWindow(window.get());
    WindowTable::Instance().Remove(window->Handle());
}

LPARAM ClientSizeParam(const Window& window) {
    uint32_t width = 0;
    uint32_t height = 0;
    window.GetClientSize(width, height);
    return MAKELPARAM(width, height);
}

std::shared_ptr<Window> WindowOf(HWND hwnd) { return WindowTable::Instance().Lookup(hwnd); }

}  // namespace
}  // namespace platform::win32

using namespace platform;
using namespace platform::win32;

extern "C" HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                                       int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                       HINSTANCE hInstance, LPVOID lpParam) {
    return Guarded<HWND>(nullptr, [&]() -> HWND {
        if (PlannedLastError("CreateWindowExW")) return nullptr;
        const std::shared_ptr<const WindowClass> windowClass = WindowClassRegistry::Instance().Find(lpClassName);
        if (!windowClass) return Fail(ERROR_CANNOT_FIND_WND_CLASS, HWND(nullptr));
        const std::shared_ptr<Window> window =
            MakeWindow(dwStyle, hWndParent, windowClass, lpWindowName, X, Y, nWidth, nHeight, hInstance);
        if (!window) return nullptr;
        const HWND hwnd = window->Handle();

        CREATESTRUCTW create{lpParam,   hInstance,     hMenu,   hWndParent,   nHeight,    nWidth,
                             Y,         X,             LONG(dwStyle), lpWindowName, lpClassName, dwExStyle};
        const auto createParam = reinterpret_cast<LPARAM>(&create);
        if (CallProcedure(*window, WM_NCCREATE, 0, createParam) == FALSE) {
            // Refused before it existed: only WM_NCDESTROY follows.
            window->BeginDestroy();
            CallProcedure(*window, WM_NCDESTROY, 0, 0);
            FinishWindow(window, false);
            return nullptr;
        }
        if (CallProcedure(*window, WM_CREATE, 0, createParam) == -1) {
            if (window->BeginDestroy()) FinishWindow(window, true);
            return nullptr;
        }
        if (window->IsDestroyed()) return nullptr;  // destroyed by its own creation messages
        CallProcedure(*window, WM_SIZE, SIZE_RESTORED, ClientSizeParam(*window));
        if ((dwStyle & WS_VISIBLE) != 0) ShowWindow(hwnd, SW_SHOW);
        return IsWindow(hwnd) ? hwnd : nullptr;
    });
}

extern "C" BOOL WINAPI DestroyWindow(HWND hWnd) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        const std::shared_ptr<Window> window = WindowOf(hWnd);
        if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        if (window->ThreadId() != GetCurrentThreadId()) return Fail(ERROR_ACCESS_DENIED, FALSE);
        // Asked again from its own WM_DESTROY: the first call finishes the job.
        if (!window->BeginDestroy()) return TRUE;
        FinishWindow(window, true);
        return TRUE;
    });
}

extern "C" BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        const std::shared_ptr<Window> window = WindowOf(hWnd);
        if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        const bool wasVisible = window->IsVisible();
        const bool show = nCmdShow != SW_HIDE;
        if (auto host = window->Host()) host->Show(show);
        // The first show sizes the window once more, as the real one does.
        if (window->SetVisible(show)) SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED, ClientSizeParam(*window));
        return wasVisible ? TRUE : FALSE;
    });
}

extern "C" BOOL WINAPI UpdateWindow(HWND hWnd) {
    // Nothing is painted through the window itself: drawing goes to the swap chain.
    return Guarded<BOOL>(FALSE, [&] { return WindowOf(hWnd) ? TRUE : Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE); });
}

extern "C" BOOL WINAPI IsWindow(HWND hWnd) {
    return Guarded<BOOL>(FALSE, [&] { return WindowOf(hWnd) ? TRUE : FALSE; });
}

extern "C" BOOL WINAPI IsWindowVisible(HWND hWnd) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        // Visible only when its parents are too.
        for (std::shared_ptr<Window> window = WindowOf(hWnd); window; window = WindowOf(window->Parent())) {
            if (!window->IsVisible()) return FALSE;
            if (window->Parent() == nullptr) return TRUE;
        }
        return FALSE;
    });
}

extern "C" BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        const std::shared_ptr<Window> window = WindowOf(hWnd);
        if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        if (lpRect == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
        uint32_t width = 0;
        uint32_t height = 0;
        window->GetClientSize(width, height);
        *lpRect = RECT{0, 0, LONG(width), LONG(height)};
        return TRUE;
    });
}

extern "C" LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM, LPARAM) {
    switch (Msg) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hWnd);
            return 0;
        default:
            return 0;
    }
}

extern "C" LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
    return Guarded<LONG_PTR>(0, [&]() -> LONG_PTR {
        const std::shared_ptr<Window> window = WindowOf(hWnd);
        if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, LONG_PTR(0));
        switch (nIndex) {
            case GWLP_WNDPROC:
                return reinterpret_cast<LONG_PTR>(window->Procedure());
            case GWLP_USERDATA:
                return window->UserData();
            case GWLP_HINSTANCE:
                return reinterpret_cast<LONG_PTR>(window->Instance());
            default:
                return Fail(ERROR_INVALID_INDEX, LONG_PTR(0));
        }
    });
}

extern "C" LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    return Guarded<LONG_PTR>(0, [&]() -> LONG_PTR {
        const std::shared_ptr<Window> window = WindowOf(hWnd);
        if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, LONG_PTR(0));
        switch (nIndex) {
            case GWLP_WNDPROC:
                return reinterpret_cast<LONG_PTR>(window->ReplaceProcedure(reinterpret_cast<WNDPROC>(dwNewLong)));
            case GWLP_USERDATA:
                return window->ReplaceUserData(dwNewLong);
            default:
                return Fail(ERROR_INVALID_INDEX, LONG_PTR(0));
        }
    });
}

extern "C" LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                                          LPARAM lParam) {
    if (lpPrevWndFunc == nullptr) return 0;
    return Guarded<LRESULT>(0, [&] { return lpPrevWndFunc(hWnd, Msg, wParam, lParam); });
}
