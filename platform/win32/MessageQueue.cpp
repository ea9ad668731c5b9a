#include "MessageQueue.h"

#include <algorithm>

#include "Window.h"

namespace platform::win32 {
namespace {

DWORD MessageTime() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool PassesFilter(const MSG& msg, HWND filter, UINT filterMin, UINT filterMax) {
    // (HWND)-1 asks for the thread's own messages, those without a window.
    if (filter == reinterpret_cast<HWND>(intptr_t(-1))) {
        if (msg.hwnd != nullptr) return false;
    } else if (filter != nullptr && msg.hwnd != filter) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

}  // namespace

void MessageQueue::NoteChangeLocked() {
    ++changes_;
    changed_.notify_all();
}

MessageQueue::PostResult MessageQueue::Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(mutex_);
    if (ended_) return PostResult::Ended;
    if (posted_.Size() >= kPostedLimit) return PostResult::Full;
    posted_.PushBack(MSG{hwnd, message, wParam, lParam, MessageTime(), POINT{}});
    NoteChangeLocked();
    return PostResult::Posted;
}

void MessageQueue::PostQuit(int exitCode) {
    std::lock_guard lock(mutex_);
    quitPending_ = true;
    quitCode_ = exitCode;
    NoteChangeLocked();
}

bool MessageQueue::TakePosted(MSG& msg, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < posted_.Size(); ++i) {
        if (!PassesFilter(posted_.At(i), filter, filterMin, filterMax)) continue;
        msg = posted_.At(i);
        if (remove) posted_.Erase(i);
        return true;
    }
    // The quit request comes after the posted messages the filter lets
    // through, whatever the message range; a filter for one window never
    // sees it, as it belongs to no window.
    const bool windowFilter = filter != nullptr && filter != reinterpret_cast<HWND>(intptr_t(-1));
    if (!quitPending_ || windowFilter) return false;
    msg = MSG{nullptr, WM_QUIT, WPARAM(quitCode_), 0, MessageTime(), POINT{}};
    if (remove) quitPending_ = false;
    return true;
}

bool MessageQueue::Send(SentMessage& message, const Window& target) {
    std::lock_guard lock(mutex_);
    // Checked under this lock, which DestroyWindow takes after marking the
    // window: either the message is queued before it is abandoned, or refused.
    if (ended_ || target.IsDestroyed()) return false;
    sent_.push_back(&message);
    NoteChangeLocked();
    return true;
}

SentMessage* MessageQueue::TakeSent() {
    std::lock_guard lock(mutex_);
    if (sent_.empty()) return nullptr;
    SentMessage* message = sent_.front();
    sent_.erase(sent_.begin());
    return message;
}

void MessageQueue::Answer(SentMessage& message, LRESULT result) { message.sender->Complete(message, result); }

void MessageQueue::Complete(SentMessage& message, LRESULT result) {
    std::lock_guard lock(mutex_);
    message.result = result;
    message.done = true;  // the sender may return at once: not touched again
    changed_.notify_all();
}

bool MessageQueue::WaitForReplyOrSent(const SentMessage& message) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return message.done || !sent_.empty(); });
    return message.done;
}

bool MessageQueue::HasWaiting() const {
    std::lock_guard lock(mutex_);
    return posted_.Size() > 0 || quitPending_ || !sent_.empty();
}

uint64_t MessageQueue::Changes() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

void MessageQueue::WaitForChange(uint64_t seen, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return changes_ != seen || !sent_.empty(); });
}

void MessageQueue::WaitForChange(uint64_t seen) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return changes_ != seen || !sent_.empty(); });
}

void MessageQueue::AddWindow(std::shared_ptr<Window> window) {
    std::lock_guard lock(mutex_);
    windows_.push_back(std::move(window));
}

void MessageQueue::RemoveWindow(const Window* window) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&](const std::shared_ptr<Window>& w) { return w.get() == window; });
}

bool MessageQueue::OwnsWindows() const {
    std::lock_guard lock(mutex_);
    return !windows_.empty();
}

void MessageQueue::Windows(std::vector<std::shared_ptr<Window>>& out) const {
    std::lock_guard lock(mutex_);
    out.assign(windows_.begin(), windows_.end());
}

void MessageQueue::AbandonSentTo(HWND hwnd) {
    std::vector<SentMessage*> abandoned;
    {
        std::lock_guard lock(mutex_);
        auto split = std::stable_partition(sent_.begin(), sent_.end(),
                                           [&](const SentMessage* m) { return m->hwnd != hwnd; });
        abandoned.assign(split, sent_.end());
        sent_.erase(split, sent_.end());
    }
    for (SentMessage* message : abandoned) Answer(*message, 0);
}

std::vector<std::shared_ptr<Window>> MessageQueue::End() {
    std::vector<SentMessage*> abandoned;
    std::vector<std::shared_ptr<Window>> windows;
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        abandoned.swap(sent_);
        windows.swap(windows_);
        posted_.Clear();
    }
    for (SentMessage* message : abandoned) Answer(*message, 0);
    return windows;
}

}  // namespace platform::win32
