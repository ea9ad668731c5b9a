// Kernel objects behind HANDLEs and the one lock that all waits and signals
// share, which is what makes a wait for several objects atomic.
#pragma once

#include <condition_variable>
#include <mutex>

namespace platform::win32 {

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// The dispatcher lock guards the state of every waitable object.
std::mutex& DispatcherMutex();
// Woken (all waiters) whenever some object may have become signalled.
std::condition_variable& DispatcherSignal();

class WaitableObject : public KernelObject {
public:
    // Both called with the dispatcher lock held.
    virtual bool IsSignalled() const = 0;
    // A satisfied wait takes its share (an auto-reset event resets).
    virtual void OnWaitSatisfied() {}
};

}  // namespace platform::win32
