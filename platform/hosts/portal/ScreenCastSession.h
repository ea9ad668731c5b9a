// A screen-cast session of the desktop portal, spoken over D-Bus with sd-bus:
// CreateSession, SelectSources (monitors), Start, then OpenPipeWireRemote for
// every stream connection. Every wait has a bound; a refusal, a cancelled
// dialog or a silent portal ends Open with an outcome that says so.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PortalOutcome.h"
#include "PortalStream.h"
#include "SdBus.h"

namespace platform::portal {

enum class CursorDelivery { Hidden, Embedded, Metadata };

struct ScreenCastRequest {
    bool multipleMonitors = true;
    // The pointer drawn into the frames even where it could come as metadata.
    bool cursorInPicture = false;
    std::string restoreToken;  // from an earlier session; empty for none
    // Each call, and each step that asks nobody.
    std::chrono::milliseconds callTimeout{5000};
    // The steps where the desktop may ask the user to choose.
    std::chrono::milliseconds choiceTimeout{120000};
    // A portal that has just restarted (after a crash of its backend) may
    // not know the screen cast yet: the first question is asked once more
    // after this long.
    std::chrono::milliseconds retryDelay{500};
};

class ScreenCastSession {
public:
    // `bus` is a started connection to the session bus (or to a peer that
    // plays the portal).
    static PortalOutcome Open(BusPtr bus, const ScreenCastRequest& request,
                              std::unique_ptr<ScreenCastSession>& session);
    ScreenCastSession(const ScreenCastSession&) = delete;
    ScreenCastSession& operator=(const ScreenCastSession&) = delete;
    // Closes the session, which ends its streams.
    ~ScreenCastSession();

    const std::vector<PortalStream>& Streams() const { return streams_; }
    // The token to start the next session without asking; empty when the
    // portal gave none.
    const std::string& RestoreToken() const { return restoreToken_; }
    CursorDelivery Cursor() const { return cursor_; }
    // A new connection to the session's PipeWire remote (the caller owns the
    // descriptor), or -1 with the reason (the portal's own words, UTF-8) in
    // `failure` when given.
    int OpenPipeWireRemote(std::string* failure = nullptr);
    // True once the portal has said that the session is over.
    bool Closed();

private:
    struct Response;
    class Conversation;
    explicit ScreenCastSession(BusPtr bus);

    BusPtr bus_;
    std::chrono::milliseconds callTimeout_{};
    std::string sessionPath_;
    SlotPtr closedMatch_;
    bool closed_ = false;
    // A request that may show a dialog is unanswered: the session is left
    // to end with our connection, since a backend can crash when a session
    // is closed under its open dialog.
    bool asking_ = false;
    std::vector<PortalStream> streams_;
    std::string restoreToken_;
    CursorDelivery cursor_ = CursorDelivery::Embedded;
};

// The user's session bus with every method call bounded by `callTimeout`;
// null when there is none.
BusPtr OpenSessionBus(std::chrono::milliseconds callTimeout);

}  // namespace platform::portal
