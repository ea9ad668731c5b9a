// Capture through the desktop portal: one screen-cast session for all
// outputs, each of its streams an output (placed where the stream says), and
// a PipeWire duplication per capture thread. A session whose streams end is
// replaced by a new one at the next enumeration, started with the kept
// restore token so the user is not asked again. So is a session whose
// streams cannot be opened (OpenPipeWireRemote keeps failing, or the stream
// does not connect); when the new one fails the same way, the next
// enumeration's outcome says what failed, and capture ends there.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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
    // The frames are `frameWidth` x `frameHeight` (0: the output's logical
    // size), whatever size the stream's buffers have.
    HRESULT OpenDuplication(uint32_t outputIndex, uint64_t layoutGeneration,
                            std::unique_ptr<IHostDuplication>& duplication, uint32_t frameWidth = 0,
                            uint32_t frameHeight = 0);
    // True when the pointer comes as metadata rather than in the picture.
    bool CursorAsMetadata();

    // Attempts to open a stream on one session before it is ended, and
    // sessions in a row whose streams could not be opened before capture
    // gives up.
    static constexpr uint32_t kOpensPerSession = 3;
    static constexpr uint32_t kFailedSessionsToGiveUp = 2;

private:
    struct Output {
        HostOutputDesc desc;
        uint32_t nodeId = 0;
    };
    bool SessionAliveLocked();
    PortalOutcome OpenSessionLocked();
    bool ProbeSize(uint32_t nodeId, int32_t& width, int32_t& height);
    // A stream could not be opened for `why`; `endSession`: the session is
    // done for (counted once).
    void StreamFailedLocked(std::string why, bool endSession);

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
    uint32_t failedOpens_ = 0;     // on the current session
    uint32_t failedSessions_ = 0;  // in a row, none of whose streams opened
    std::string streamFailure_;    // the last reason
};

}  // namespace platform::portal
