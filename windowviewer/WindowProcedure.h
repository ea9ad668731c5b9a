// The main window's procedure, over the output manager type the program uses.
#pragma once

#include <windows.h>

// The presentation loop's output manager while the loop runs; WM_SIZE already
// arrives while the window is created, so it is published before that.
template <class TOutputManagerType>
inline TOutputManagerType* TheOutputManager = nullptr;

template <class TOutputManagerType>
LRESULT CALLBACK WndProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            // The window outlives the loop; a late resize has nobody to tell.
            if (TOutputManagerType* OutputManager = TheOutputManager<TOutputManagerType>)
                OutputManager->NotifyWindowResized();
            return 0;
        default:
            return DefWindowProcW(Window, Message, WParam, LParam);
    }
}
