// Running window procedures on the owning thread: direct calls, messages
// sent from other threads, and the notices of the thread's native windows.
#pragma once

#include <windows.h>

namespace platform::win32 {

class MessageQueue;
class Window;
struct SentMessage;

LRESULT CallProcedure(const Window& window, UINT message, WPARAM wParam, LPARAM lParam);
// Handles one message another thread sent, and answers it.
void DeliverSent(SentMessage& message);
// Handles everything other threads have sent to the calling thread.
void DeliverPendingSent(MessageQueue& queue);
// Lets each native window of the calling thread deliver its notices.
void PumpHostWindows(MessageQueue& queue);

}  // namespace platform::win32
