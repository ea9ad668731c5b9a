// A stand-alone window procedure bound to one object's method: the toolkit
// glue installs it on a window with SetWindowLongPtrW(GWLP_WNDPROC), and each
// message the window receives reaches the bound handler as one record.
#pragma once

#include <functional>

#include <windows.h>

// One message with the result its handler gives.
struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

class TWindowProcedureInstance {
public:
    using THandler = std::function<void(TMessage& Message)>;

    // Messages of `Window` sent to Procedure() reach `Handler` from now on.
    TWindowProcedureInstance(HWND Window, THandler Handler);
    // After this, Procedure() passes messages of the window to DefWindowProcW.
    ~TWindowProcedureInstance();
    TWindowProcedureInstance(const TWindowProcedureInstance&) = delete;
    TWindowProcedureInstance& operator=(const TWindowProcedureInstance&) = delete;

    static WNDPROC Procedure() { return &Dispatch; }

private:
    static LRESULT CALLBACK Dispatch(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);

    const HWND Window;
    const THandler Handler;
};
