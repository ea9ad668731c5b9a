// SendMessageW: a direct call on the window's own thread; from another
// thread, the message waits in the owner's queue until the owner next looks
// at its messages, and the sender handles what is sent to it meanwhile.
#include "EntryPoint.h"
#include "MessageQueue.h"
#include "ThreadMessaging.h"
#include "Window.h"
#include "WindowDispatch.h"
#include "WindowTable.h"

using namespace platform::win32;

extern "C" LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return Guarded<LRESULT>(0, [&]() -> LRESULT {
        const std::shared_ptr<Window> window = WindowTable::Instance().Lookup(hWnd);
        if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT(0));
        if (window->ThreadId() == GetCurrentThreadId()) return CallProcedure(*window, Msg, wParam, lParam);

        const std::shared_ptr<MessageQueue> own = CurrentQueue();
        SentMessage message{hWnd, Msg, wParam, lParam, 0, false, own.get()};
        // Refused when the owner has ended or the window is being destroyed.
        if (!window->Queue()->Send(message, *window)) return 0;
        for (;;) {
            if (SentMessage* incoming = own->TakeSent()) {
                DeliverSent(*incoming);
                continue;
            }
            if (own->WaitForReplyOrSent(message)) return message.result;
        }
    });
}
