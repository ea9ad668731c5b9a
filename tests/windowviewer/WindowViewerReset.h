// Clears what a run of the window viewer leaves behind on its thread and in
// the process, so that the next run in the same test program starts clean:
// its window (after an unexpected error the window stays, as it would until
// the process ends), the thread's queued messages and its window class.
#pragma once

#include <windows.h>

#include "MainWindow.h"
#include "TestWindow.h"

inline void ResetWindowViewer() {
    if (MainWindow && IsWindow(MainWindow)) DestroyWindow(MainWindow);
    test_support::DiscardPendingMessages();
    UnregisterClassW(MAIN_WINDOW_CLASS, GetModuleHandleW(nullptr));
    MainWindow = nullptr;
}
