#include "ThreadMessaging.h"

#include <map>
#include <mutex>

#include "MessageQueue.h"
#include "Window.h"
#include "WindowTable.h"

namespace platform::win32 {
namespace {

class QueueRegistry {
public:
    static QueueRegistry& Instance() {
        static QueueRegistry* const registry = new QueueRegistry;  // outlives every thread
        return *registry;
    }
    void Add(const std::shared_ptr<MessageQueue>& queue) {
        std::lock_guard lock(mutex_);
        queues_[queue->ThreadId()] = queue;
    }
    void Remove(DWORD threadId) {
        std::lock_guard lock(mutex_);
        queues_.erase(threadId);
    }
    std::shared_ptr<MessageQueue> Find(DWORD threadId) const {
        std::lock_guard lock(mutex_);
        auto it = queues_.find(threadId);
        return it == queues_.end() ? nullptr : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<DWORD, std::shared_ptr<MessageQueue>> queues_;
};

struct ThreadQueue {
    std::shared_ptr<MessageQueue> queue;
    ~ThreadQueue() { EndThreadMessaging(); }
};

thread_local ThreadQueue threadQueue;

}  // namespace

std::shared_ptr<MessageQueue> CurrentQueue() {
    if (!threadQueue.queue) {
        auto queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
        QueueRegistry::Instance().Add(queue);
        threadQueue.queue = std::move(queue);
    }
    return threadQueue.queue;
}

std::shared_ptr<MessageQueue> QueueOfThread(DWORD threadId) {
    if (threadId == GetCurrentThreadId()) return CurrentQueue();
    return QueueRegistry::Instance().Find(threadId);
}

bool CurrentThreadOwnsWindows() { return threadQueue.queue && threadQueue.queue->OwnsWindows(); }

void EndThreadMessaging() {
    std::shared_ptr<MessageQueue> queue = std::move(threadQueue.queue);
    if (!queue) return;
    QueueRegistry::Instance().Remove(queue->ThreadId());
    for (const std::shared_ptr<Window>& window : queue->End()) {
        window->BeginDestroy();
        window->ReleaseResources();
        WindowTable::Instance().Remove(window->Handle());
    }
}

}  // namespace platform::win32
