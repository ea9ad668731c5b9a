#include "X11Outputs.h"

#include "X11Duplication.h"
#include "X11LayoutWatch.h"
#include "X11Monitors.h"
#include "X11Reply.h"

namespace platform::x11 {

X11Outputs::X11Outputs(std::string displayName, std::unique_ptr<X11Connection> connection, toolkit::MonotonicClock& clock,
                       std::shared_ptr<X11OwnWindows> ownWindows)
    : displayName_(std::move(displayName)),
      clock_(clock),
      ownWindows_(std::move(ownWindows)),
      connection_(std::move(connection)) {}

void X11Outputs::CatchUpLocked() {
    // After the round trip every notice of an earlier change is queued.
    connection_->Sync();
    bool changed = false;
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(connection_->Get())}) {
        if (IsLayoutNotice(*connection_, *event)) changed = true;
    }
    if (changed) generation_->fetch_add(1);
}

uint64_t X11Outputs::LayoutGeneration() {
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    return generation_->load();
}

std::vector<HostOutputDesc> X11Outputs::Enumerate() {
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    return ReadOutputs(*connection_);
}

X11Window::Refresh X11Outputs::WindowRefresh() {
    std::lock_guard lock(mutex_);
    X11Window::Refresh refresh;
    const std::vector<HostOutputDesc> outputs = ReadOutputs(*connection_, &refresh.syncToBlank);
    if (!outputs.empty()) refresh.hz = outputs.front().refreshHz;
    return refresh;
}

HRESULT X11Outputs::OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                                    std::unique_ptr<IHostDuplication>& duplication) {
    duplication.reset();
    std::vector<HostOutputDesc> outputs;
    {
        std::lock_guard lock(mutex_);
        CatchUpLocked();
        if (connection_->Broken()) return E_ACCESSDENIED;
        // The layout moved on since the caller enumerated: it must start over.
        if (layoutGeneration != generation_->load()) return E_ACCESSDENIED;
        outputs = ReadOutputs(*connection_);
    }
    if (outputIndex >= outputs.size()) return E_INVALIDARG;
    const HRESULT opened = X11Duplication::Open(displayName_, outputs[outputIndex].desktop,
                                                outputs[outputIndex].refreshHz, generation_,
                                                layoutGeneration, ownWindows_, clock_, duplication);
    // A change between the check above and the duplication's own watch
    // starting is caught here; the duplication then reports it lost.
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    return opened;
}

bool X11Outputs::CanOpenInputDesktop() {
    std::lock_guard lock(mutex_);
    return connection_->Sync();
}

}  // namespace platform::x11
