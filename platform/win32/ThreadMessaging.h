// Each thread's message queue, made on first use and ended with the thread.
#pragma once

#include <memory>

#include <windows.h>

namespace platform::win32 {

class MessageQueue;

std::shared_ptr<MessageQueue> CurrentQueue();
// The queue of a live thread that has one; null otherwise.
std::shared_ptr<MessageQueue> QueueOfThread(DWORD threadId);
bool CurrentThreadOwnsWindows();
// The calling thread is ending: what was sent to it is answered with 0 and
// its windows are freed without further messages. Also runs by itself when
// a thread not started by CreateThread ends.
void EndThreadMessaging();

}  // namespace platform::win32
