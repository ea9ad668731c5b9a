// Capture through the desktop portal: one screen-cast session for all
// outputs, each of its streams an output (placed where the stream says), and
// a PipeWire duplication per capture thread. A session whose streams end is
// replaced by a new one at the next enumeration, started with the kept
// restore token so the user is not asked again.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "PortalOutcome.h"
#include "ScreenCastSession.h"
#include "seam/Host.h"

namespace platform::portal {

struct CursorWatch;

struct PortalCaptureOptions {
    ScreenCastRequest request;
    // A started bus for each new session; the user's session bus by default.
    std::function<BusPtr()> connect;
    // Where the restore token is kept; RestoreTokenStore::DefaultPath() by default.
    std::string tokenPath;
    std::chrono::milliseconds negotiationTimeout{3000};
};

class PortalCapture {
public:
    PortalCapture(PortalCaptureOptions options, IHostClock& clock);

    // Opens a session when there is none or the last one ended.
    PortalOutcome EnsureSession();
    // The outputs of the current session (none when it could not be opened).
    std::vector<HostOutputDesc> EnumerateOutputs();
    uint64_t LayoutGeneration();
    HRESULT OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                            std::unique_ptr<IHostDuplication>& duplication);
    // True when the pointer comes as metadata rather than in the picture.
    bool CursorAsMetadata();

private:
    struct Output {
        HostOutputDesc desc;
        uint32_t nodeId = 0;
    };
    bool SessionAliveLocked();
    PortalOutcome OpenSessionLocked();
    bool ProbeSize(uint32_t nodeId, int32_t& width, int32_t& height);

    PortalCaptureOptions options_;
    IHostClock& clock_;
    std::mutex mutex_;
    std::unique_ptr<ScreenCastSession> session_;
    std::vector<Output> outputs_;
    std::shared_ptr<std::atomic<uint64_t>> generation_ = std::make_shared<std::atomic<uint64_t>>(1);
    std::shared_ptr<std::atomic<bool>> streamEnded_;
    std::shared_ptr<CursorWatch> cursorWatch_;
    // Once a session's metadata carried no cursor, later ones ask for it in the picture.
    bool cursorInPicture_ = false;
};

}  // namespace platform::portal
