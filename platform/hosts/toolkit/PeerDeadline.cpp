#include "PeerDeadline.h"

#include <atomic>
#include <cstdio>

namespace platform::toolkit {

namespace {

std::atomic<int64_t> deadlineMilliseconds{kPeerDeadline.count()};

}  // namespace

std::chrono::milliseconds PeerDeadline() { return std::chrono::milliseconds(deadlineMilliseconds.load()); }

std::string PeerDeadlineText() {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", double(deadlineMilliseconds.load()) / 1000.0);
    return text;
}

ScopedPeerDeadline::ScopedPeerDeadline(std::chrono::milliseconds deadline) : before_(PeerDeadline()) {
    deadlineMilliseconds = deadline.count();
}

ScopedPeerDeadline::~ScopedPeerDeadline() { deadlineMilliseconds = before_.count(); }

}  // namespace platform::toolkit
