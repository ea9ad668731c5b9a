// One thread's message queue: posted messages with the quit request, the
// messages other threads send to its windows, and the windows it owns.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <windows.h>

#include "PostedMessages.h"

namespace platform::win32 {

class MessageQueue;
class Window;

// A message sent from another thread; lives on the sender's stack until
// `done`, which only the sender's queue lock guards.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    MessageQueue* sender = nullptr;
};

class MessageQueue {
public:
    enum class PostResult { Posted, Ended, Full };

    // As the real queue, at most this many posted messages wait at once.
    static constexpr size_t kPostedLimit = 10000;

    explicit MessageQueue(DWORD threadId) : threadId_(threadId) {}

    DWORD ThreadId() const { return threadId_; }

    PostResult Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void PostQuit(int exitCode);
    // The first posted message that passes the filter, else the quit request
    // (unless the filter names a window). Owning thread only.
    bool TakePosted(MSG& msg, HWND filter, UINT filterMin, UINT filterMax, bool remove);

    // False when the receiving thread has ended or `target` is destroyed:
    // the message will never be handled.
    bool Send(SentMessage& message, const Window& target);
    // The next message sent to this thread, or null. Owning thread only.
    SentMessage* TakeSent();
    // Hands a reply to the sender, whose queue this is.
    void Complete(SentMessage& message, LRESULT result);
    // Blocks the sender until `message` is answered (true) or another thread
    // sends it something to handle meanwhile (false).
    bool WaitForReplyOrSent(const SentMessage& message);

    // A posted or sent message, or the quit request, waits to be taken.
    bool HasWaiting() const;
    // Counts posts and sends, so a waiting thread knows something arrived.
    uint64_t Changes() const;
    // Blocks until Changes() differs from `seen`, or for at most `limit`.
    void WaitForChange(uint64_t seen, std::chrono::milliseconds limit);
    void WaitForChange(uint64_t seen);

    void AddWindow(std::shared_ptr<Window> window);
    void RemoveWindow(const Window* window);
    bool OwnsWindows() const;
    void Windows(std::vector<std::shared_ptr<Window>>& out) const;
    // Answers, with 0, what was sent to `hwnd` and not handled yet.
    void AbandonSentTo(HWND hwnd);
    // The thread is ending: every pending send is answered with 0, nothing
    // more is accepted, and the windows are handed over to be freed.
    std::vector<std::shared_ptr<Window>> End();

private:
    static void Answer(SentMessage& message, LRESULT result);
    void NoteChangeLocked();

    const DWORD threadId_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t changes_ = 0;
    bool ended_ = false;
    PostedMessages posted_;
    bool quitPending_ = false;
    int quitCode_ = 0;
    std::vector<SentMessage*> sent_;
    std::vector<std::shared_ptr<Window>> windows_;
};

}  // namespace platform::win32
