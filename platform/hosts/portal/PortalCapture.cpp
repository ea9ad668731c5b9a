// PipeWire and sd-bus first: the API headers' `interface` macro breaks them.
#include <pipewire/pipewire.h>
#include <systemd/sd-bus.h>

#include "PortalCapture.h"

#include <algorithm>

#include "PipeWireDuplication.h"
#include "RestoreTokenStore.h"

namespace platform::portal {

PortalCapture::PortalCapture(PortalCaptureOptions options, IHostClock& clock)
    : options_(std::move(options)), clock_(clock) {
    if (!options_.connect) {
        const auto timeout = options_.request.callTimeout;
        options_.connect = [timeout] { return OpenSessionBus(timeout); };
    }
    if (options_.tokenPath.empty()) options_.tokenPath = RestoreTokenStore::DefaultPath();
}

bool PortalCapture::SessionAliveLocked() {
    return session_ && !session_->Closed() && !(streamEnded_ && streamEnded_->load());
}

bool PortalCapture::ProbeSize(uint32_t nodeId, int32_t& width, int32_t& height) {
    const int fd = session_->OpenPipeWireRemote();
    if (fd < 0) return false;
    PipeWireStreamTarget target;
    target.remoteFd = fd;
    target.nodeId = nodeId;
    target.negotiationTimeout = options_.negotiationTimeout;
    std::unique_ptr<IHostDuplication> probe;
    if (FAILED(PipeWireDuplication::Open(std::move(target), clock_, probe))) return false;
    uint32_t w = 0;
    uint32_t h = 0;
    probe->GetFrameSize(w, h);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

PortalOutcome PortalCapture::OpenSessionLocked() {
    const RestoreTokenStore tokens(options_.tokenPath);
    ScreenCastRequest request = options_.request;
    request.restoreToken = tokens.Load();
    if (cursorWatch_ && cursorWatch_->missing.load() && !cursorWatch_->seen.load()) cursorInPicture_ = true;
    request.cursorInPicture = cursorInPicture_;
    std::unique_ptr<ScreenCastSession> session;
    PortalOutcome outcome = ScreenCastSession::Open(options_.connect(), request, session);
    if (!outcome.ok()) return outcome;
    if (!session->RestoreToken().empty() && session->RestoreToken() != request.restoreToken) {
        tokens.Save(session->RestoreToken());
    }
    session_ = std::move(session);
    streamEnded_ = std::make_shared<std::atomic<bool>>(false);
    cursorWatch_.reset();
    if (session_->Cursor() == CursorDelivery::Metadata) {
        cursorWatch_ = std::make_shared<CursorWatch>();
        // With a token the next session starts without asking the user.
        cursorWatch_->endSessionWhenMissing = !session_->RestoreToken().empty() || !request.restoreToken.empty();
    }

    // Outputs in a stable order: by position, then as the portal listed them.
    std::vector<Output> outputs;
    LONG nextLeft = 0;
    uint32_t number = 0;
    for (const PortalStream& stream : session_->Streams()) {
        int32_t width = stream.width;
        int32_t height = stream.height;
        if (!stream.hasSize && !ProbeSize(stream.nodeId, width, height)) continue;
        // A stream without a place goes to the right of the ones before it.
        const LONG left = stream.hasPosition ? stream.x : nextLeft;
        const LONG top = stream.hasPosition ? stream.y : 0;
        Output output;
        output.nodeId = stream.nodeId;
        output.desc.name = L"Screen cast " + std::to_wstring(number++);
        output.desc.desktop = RECT{left, top, left + width, top + height};
        outputs.push_back(output);
        nextLeft = std::max(nextLeft, left + width);
    }
    std::stable_sort(outputs.begin(), outputs.end(), [](const Output& a, const Output& b) {
        if (a.desc.desktop.left != b.desc.desktop.left) return a.desc.desktop.left < b.desc.desktop.left;
        return a.desc.desktop.top < b.desc.desktop.top;
    });
    if (outputs.empty()) {
        session_.reset();
        return {PortalResult::Failed, "The desktop portal shared no screen whose size could be learnt."};
    }
    outputs_ = std::move(outputs);
    return outcome;
}

PortalOutcome PortalCapture::EnsureSession() {
    std::lock_guard lock(mutex_);
    if (SessionAliveLocked()) return PortalOutcome::Success();
    if (session_) {
        // Everything opened on the old session is stale.
        session_.reset();
        outputs_.clear();
        generation_->fetch_add(1);
    }
    // A new session whose picture could not be received either: another
    // would fare no better, and the user would only see a black window.
    if (failedSessions_ >= kFailedSessionsToGiveUp) {
        return {PortalResult::Failed, "The desktop portal shares the screen, but its picture could not be received (" +
                                          streamFailure_ + "), in " + std::to_string(failedSessions_) +
                                          " sessions one after the other."};
    }
    return OpenSessionLocked();
}

std::vector<HostOutputDesc> PortalCapture::EnumerateOutputs() {
    EnsureSession();
    std::lock_guard lock(mutex_);
    std::vector<HostOutputDesc> descs;
    for (const Output& output : outputs_) descs.push_back(output.desc);
    return descs;
}

uint64_t PortalCapture::LayoutGeneration() {
    std::lock_guard lock(mutex_);
    if (session_ && !SessionAliveLocked()) {
        session_.reset();
        outputs_.clear();
        generation_->fetch_add(1);
    }
    return generation_->load();
}

bool PortalCapture::CursorAsMetadata() {
    std::lock_guard lock(mutex_);
    return session_ && session_->Cursor() == CursorDelivery::Metadata;
}

HRESULT PortalCapture::OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                                       std::unique_ptr<IHostDuplication>& duplication, uint32_t frameWidth,
                                       uint32_t frameHeight) {
    duplication.reset();
    PipeWireStreamTarget target;
    {
        std::lock_guard lock(mutex_);
        if (!SessionAliveLocked()) return E_ACCESSDENIED;
        // The session moved on since the caller enumerated: it must start over.
        if (layoutGeneration != generation_->load()) return E_ACCESSDENIED;
        if (outputIndex >= outputs_.size()) return E_INVALIDARG;
        const Output& output = outputs_[outputIndex];
        std::string failure;
        target.remoteFd = session_->OpenPipeWireRemote(&failure);
        if (target.remoteFd < 0) {
            StreamFailedLocked("the portal could not connect to PipeWire: " + failure,
                               ++failedOpens_ >= kOpensPerSession);
            return E_ACCESSDENIED;
        }
        target.nodeId = output.nodeId;
        const bool logicalSize = frameWidth == 0 || frameHeight == 0;
        target.frameWidth =
            logicalSize ? static_cast<uint32_t>(output.desc.desktop.right - output.desc.desktop.left) : frameWidth;
        target.frameHeight =
            logicalSize ? static_cast<uint32_t>(output.desc.desktop.bottom - output.desc.desktop.top) : frameHeight;
        target.layoutGeneration = generation_;
        target.openedGeneration = layoutGeneration;
        target.streamEnded = streamEnded_;
        target.cursorWatch = cursorWatch_;
        target.negotiationTimeout = options_.negotiationTimeout;
    }
    const std::shared_ptr<std::atomic<bool>> ended = target.streamEnded;
    const HRESULT opened = PipeWireDuplication::Open(std::move(target), clock_, duplication);
    // A stream that can no longer be reached (its node gone after a pause)
    // needs a new session.
    std::lock_guard lock(mutex_);
    if (FAILED(opened)) {
        if (ended == streamEnded_) {
            StreamFailedLocked("its PipeWire stream could not be connected", true);
        } else {
            ended->store(true);  // a session replaced meanwhile
        }
    } else {
        failedOpens_ = 0;
        failedSessions_ = 0;
    }
    return opened;
}

void PortalCapture::StreamFailedLocked(std::string why, bool endSession) {
    streamFailure_ = std::move(why);
    if (!endSession || !streamEnded_ || streamEnded_->load()) return;
    streamEnded_->store(true);
    ++failedSessions_;
    failedOpens_ = 0;
}

}  // namespace platform::portal
