// The immediate context is not thread-safe: two threads inside it at once is
// undefined on the real runtime, which may work for a while and then corrupt
// state. Here it ends the process at once with a diagnostic, so a test that
// lets two threads overlap on one context fails where the fault is, instead
// of passing by luck. Calls one after another from different threads are
// fine, as they are on the real runtime.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::d3d11 {

class ContextUseCheck {
public:
    // Marks the calling thread as inside the context; nested entries of the
    // same thread are allowed. Ends the process when another thread is inside.
    void Enter();
    void Leave();

private:
    std::atomic<uint64_t> user_{0};  // the thread inside, 0 for none
    uint32_t depth_ = 0;             // touched only by the thread inside
};

// One context call, from entry to return.
class ContextEntry {
public:
    explicit ContextEntry(ContextUseCheck& check) : check_(check) { check_.Enter(); }
    ~ContextEntry() { check_.Leave(); }
    ContextEntry(const ContextEntry&) = delete;
    ContextEntry& operator=(const ContextEntry&) = delete;

private:
    ContextUseCheck& check_;
};

}  // namespace platform::d3d11
