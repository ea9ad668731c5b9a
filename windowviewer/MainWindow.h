// The window viewer's resizable top-level window.
#pragma once

#include <windows.h>

constexpr LPCWSTR MAIN_WINDOW_CLASS = L"VelmarSkyrift";
constexpr LPCWSTR MAIN_WINDOW_TITLE = L"Velmar Skyrift (converted from Halvern sample)";
constexpr LONG MAIN_WINDOW_CLIENT_WIDTH = 600;
constexpr LONG MAIN_WINDOW_CLIENT_HEIGHT = 335;

// The program's window; null until CreateMainWindow succeeds.
extern HWND MainWindow;

// Registers the window class with WindowProcedure and shows the window.
// A failure has been reported through ClassifyFailure when this returns false.
bool CreateMainWindow(WNDPROC WindowProcedure);
