// How long a display server, compositor or portal may take to answer before
// it counts as gone. A live server answers a round trip in milliseconds even
// when loaded; five seconds covers a machine that is swapping or a server
// busy with a large image, and is still short enough that a user who started
// the program does not give up on it first. Tests shorten it.
#pragma once

#include <chrono>
#include <string>

namespace platform::toolkit {

inline constexpr std::chrono::milliseconds kPeerDeadline{5000};

// The deadline in force: kPeerDeadline unless a test set another.
std::chrono::milliseconds PeerDeadline();

// "5 s", for messages.
std::string PeerDeadlineText();

// For tests: a shorter deadline while it lives.
class ScopedPeerDeadline {
public:
    explicit ScopedPeerDeadline(std::chrono::milliseconds deadline);
    ~ScopedPeerDeadline();
    ScopedPeerDeadline(const ScopedPeerDeadline&) = delete;
    ScopedPeerDeadline& operator=(const ScopedPeerDeadline&) = delete;

private:
    std::chrono::milliseconds before_;
};

}  // namespace platform::toolkit
