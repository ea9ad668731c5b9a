// Event objects (CreateEventW, SetEvent, ResetEvent).
#pragma once

#include "KernelObject.h"

namespace platform::win32 {

class EventObject : public WaitableObject {
public:
    EventObject(bool manualReset, bool initialState) : manualReset_(manualReset), signalled_(initialState) {}

    void Set();
    void Reset();

    bool IsSignalled() const override { return signalled_; }
    void OnWaitSatisfied() override {
        if (!manualReset_) signalled_ = false;
    }

private:
    const bool manualReset_;
    bool signalled_;  // guarded by the dispatcher lock
};

}  // namespace platform::win32
