#include "WaylandOutputs.h"

#include "ScreencopyDuplication.h"
#include "hosts/toolkit/PeerDeadline.h"

namespace platform::wayland {

std::unique_ptr<WaylandOutputs> WaylandOutputs::Open(const std::string& displayName, toolkit::MonotonicClock& clock,
                                                     std::string& problem) {
    const std::string socket = WaylandConnection::SocketPath(displayName);
    auto connection = WaylandConnection::Open(displayName);
    if (!connection) {
        problem = "cannot connect to the Wayland compositor at " + socket;
        return nullptr;
    }
    std::unique_ptr<WaylandOutputs> outputs(new WaylandOutputs(displayName, std::move(connection), clock));
    if (!outputs->globals_.Bind(*outputs->connection_)) {
        problem = "the Wayland compositor at " + socket + " did not answer within " + toolkit::PeerDeadlineText();
        return nullptr;
    }
    outputs->canCapture_ = outputs->globals_.Screencopy() != nullptr && outputs->globals_.Shm() != nullptr;
    outputs->seenChanges_ = outputs->globals_.Changes();
    return outputs;
}

WaylandOutputs::WaylandOutputs(std::string displayName, std::unique_ptr<WaylandConnection> connection,
                               toolkit::MonotonicClock& clock)
    : displayName_(std::move(displayName)), clock_(clock), connection_(std::move(connection)) {}

WaylandOutputs::~WaylandOutputs() = default;

void WaylandOutputs::CatchUpLocked() {
    connection_->Roundtrip();
    if (globals_.Changes() == seenChanges_) return;
    seenChanges_ = globals_.Changes();
    generation_->fetch_add(1);
}

std::vector<HostOutputDesc> WaylandOutputs::OutputsLocked(std::vector<std::string>* names,
                                                         std::vector<RECT>* logical) const {
    std::vector<WaylandOutputState> states;
    for (const WaylandGlobals::Output* output : globals_.Ordered()) {
        states.push_back(output->current);
        if (names != nullptr) names->push_back(output->current.name);
        if (logical != nullptr) logical->push_back(LogicalRect(output->current));
    }
    return DescribeDesktop(states);
}

std::vector<HostOutputDesc> WaylandOutputs::Enumerate() {
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    return OutputsLocked();
}

uint64_t WaylandOutputs::LayoutGeneration() {
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    return generation_->load();
}

HRESULT WaylandOutputs::OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                                        std::unique_ptr<IHostDuplication>& duplication) {
    duplication.reset();
    std::vector<std::string> names;
    std::vector<HostOutputDesc> outputs;
    {
        std::lock_guard lock(mutex_);
        CatchUpLocked();
        if (connection_->Broken()) return E_ACCESSDENIED;
        // The layout moved on since the caller enumerated: it must start over.
        if (layoutGeneration != generation_->load()) return E_ACCESSDENIED;
        if (!canCapture_) return DXGI_ERROR_UNSUPPORTED;
        outputs = OutputsLocked(&names);
    }
    if (outputIndex >= names.size()) return E_INVALIDARG;
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    FrameSizeOf(outputs[outputIndex], frameWidth, frameHeight);
    const HRESULT opened = ScreencopyDuplication::Open(displayName_, names[outputIndex], frameWidth, frameHeight,
                                                       generation_, layoutGeneration, clock_, duplication);
    // A change between the check above and the duplication's own watch
    // starting is caught here; the duplication then reports it lost.
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    return opened;
}

bool WaylandOutputs::CanOpenInputDesktop() {
    std::lock_guard lock(mutex_);
    return connection_->Roundtrip();
}

std::vector<toolkit::CompositorOutput> WaylandOutputs::Layout() {
    std::lock_guard lock(mutex_);
    CatchUpLocked();
    std::vector<RECT> logical;
    const std::vector<HostOutputDesc> descs = OutputsLocked(nullptr, &logical);
    std::vector<toolkit::CompositorOutput> layout;
    for (size_t i = 0; i < descs.size(); ++i) layout.push_back(toolkit::CompositorOutput{descs[i], logical[i]});
    return layout;
}

uint32_t WaylandOutputs::WindowRefreshHz() {
    std::lock_guard lock(mutex_);
    const std::vector<HostOutputDesc> outputs = OutputsLocked();
    return outputs.empty() ? 60 : outputs.front().refreshHz;
}

}  // namespace platform::wayland
