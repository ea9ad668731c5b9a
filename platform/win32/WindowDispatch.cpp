#include "WindowDispatch.h"

#include <deque>
#include <memory>
#include <vector>

#include "MessageQueue.h"
#include "Window.h"
#include "WindowTable.h"

namespace platform::win32 {

LRESULT CallProcedure(const Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC procedure = window.Procedure();
    return procedure == nullptr ? 0 : procedure(window.Handle(), message, wParam, lParam);
}

void DeliverSent(SentMessage& message) {
    LRESULT result = 0;
    try {
        const std::shared_ptr<Window> window = WindowTable::Instance().Lookup(message.hwnd);
        if (window && !window->IsDestroyed()) {
            result = CallProcedure(*window, message.message, message.wParam, message.lParam);
        }
    } catch (...) {
        message.sender->Complete(message, 0);  // the sender must never hang
        throw;
    }
    message.sender->Complete(message, result);
}

void DeliverPendingSent(MessageQueue& queue) {
    while (SentMessage* message = queue.TakeSent()) DeliverSent(*message);
}

void PumpHostWindows(MessageQueue& queue) {
    // A window procedure may pump again from inside a notice, so each
    // nesting level has its own list, kept between calls (a deque, so that
    // adding a level leaves the outer levels' lists where they are).
    thread_local std::deque<std::vector<std::shared_ptr<Window>>> listsByDepth;
    thread_local size_t depth = 0;
    if (listsByDepth.size() <= depth) listsByDepth.emplace_back();
    std::vector<std::shared_ptr<Window>>& windows = listsByDepth[depth];
    queue.Windows(windows);
    ++depth;
    struct DepthGuard {
        size_t& depth;
        std::vector<std::shared_ptr<Window>>& windows;
        ~DepthGuard() {
            --depth;
            windows.clear();
        }
    } guard{depth, windows};
    for (const std::shared_ptr<Window>& window : windows) {
        // Held for the whole Pump: the window may be destroyed by its notices.
        if (const std::shared_ptr<IHostWindow> host = window->Host()) host->Pump();
    }
}

}  // namespace platform::win32
