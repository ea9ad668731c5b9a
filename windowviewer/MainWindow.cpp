#include "MainWindow.h"

#include "CommonUnit.h"

HWND MainWindow = nullptr;

bool CreateMainWindow(WNDPROC WindowProcedure) {
    MainWindow = nullptr;
    const HINSTANCE Instance = GetModuleHandleW(nullptr);

    const HCURSOR Cursor = LoadCursorW(nullptr, IDC_ARROW);
    if (!Cursor) {
        ClassifyFailure(nullptr, L"Cursor load failed", L"Error", E_UNEXPECTED, nullptr);
        return false;
    }

    WNDCLASSEXW WindowClass{};
    WindowClass.cbSize = sizeof(WNDCLASSEXW);
    WindowClass.style = CS_HREDRAW | CS_VREDRAW;
    WindowClass.lpfnWndProc = WindowProcedure;
    WindowClass.hInstance = Instance;
    WindowClass.hCursor = Cursor;
    WindowClass.lpszClassName = MAIN_WINDOW_CLASS;
    if (!RegisterClassExW(&WindowClass)) {
        ClassifyFailure(nullptr, L"Failed to Register Window Class", L"Error", static_cast<HRESULT>(GetLastError()),
                        nullptr);
        return false;
    }

    RECT Frame{0, 0, MAIN_WINDOW_CLIENT_WIDTH, MAIN_WINDOW_CLIENT_HEIGHT};
    AdjustWindowRect(&Frame, WS_OVERLAPPEDWINDOW, FALSE);

    MainWindow = CreateWindowExW(0, MAIN_WINDOW_CLASS, MAIN_WINDOW_TITLE, WS_OVERLAPPEDWINDOW, 0, 0,
                                 Frame.right - Frame.left, Frame.bottom - Frame.top, nullptr, nullptr, Instance,
                                 nullptr);
    if (!MainWindow) {
        ClassifyFailure(nullptr, L"CreateWindow error", L"Error", static_cast<HRESULT>(GetLastError()), nullptr);
        return false;
    }

    ShowWindow(MainWindow, SW_SHOW);
    UpdateWindow(MainWindow);
    return true;
}
