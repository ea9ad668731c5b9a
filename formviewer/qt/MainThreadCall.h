// Calls that worker threads queue for the main thread, and the hand-over
// that makes everything a worker did before queuing visible to the call.
//
// The toolkit orders its queued calls with locks of its own, which the race
// detector cannot see (the toolkit is not built with it). Every hand-over
// therefore also passes one lock of ours: a worker takes it around queuing,
// the main thread takes it before the call runs. The cost is one uncontended
// lock per call.
#pragma once

#include <mutex>
#include <utility>

#include <QMetaObject>
#include <QObject>

std::mutex& MainThreadHandOverLock();

// Called on the main thread before it uses what a worker queued.
inline void SynchroniseWithWorkers() { std::lock_guard Lock(MainThreadHandOverLock()); }

// Runs `Call` on the thread of `Context`, the next time it processes its
// queue; dropped if `Context` is gone by then. Returns at once.
template <class TCall>
void QueueOnMainThread(QObject* Context, TCall Call) {
    std::lock_guard Lock(MainThreadHandOverLock());
    QMetaObject::invokeMethod(
        Context,
        [Call = std::move(Call)]() mutable {
            SynchroniseWithWorkers();
            Call();
        },
        Qt::QueuedConnection);
}
