// A private headless compositor for one test program: sway (wlroots, with
// the screen-copy protocol) or weston (without it), on a runtime folder of
// its own, stopped and cleaned up when the object goes. sway refuses to run
// as root: then it runs as the unprivileged test user that the suite's set-up
// step creates, and our clients (root may use any socket) connect to it.
// Tests skip when the compositor is missing.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "StretchedImageMatch.h"

namespace waylandtest {

using x11e2e::Area;
using x11e2e::PixelImage;

inline constexpr char kTestUser[] = "skyrift-wayland";

// Variables to set (or, with no value, to remove) in a child's environment.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

class HeadlessCompositor {
public:
    enum class Kind { Sway, Weston };
    // `xwayland`: sway starts an X server for X clients at once.
    explicit HeadlessCompositor(Kind kind = Kind::Sway, bool xwayland = false);
    ~HeadlessCompositor();
    HeadlessCompositor(const HeadlessCompositor&) = delete;
    HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

    bool Running() const { return pid_ > 0 && !socket_.empty(); }
    // Why it is not running, for the skip message.
    const std::string& Problem() const { return problem_; }
    // The socket's absolute path: a display name every client accepts.
    const std::string& Socket() const { return socket_; }
    // What a child process needs to be a client of this compositor only.
    EnvironmentChanges ClientEnvironment() const;

    // One sway command (swaymsg); true when every part of it succeeded.
    bool Command(const std::string& command);
    // Repeats `command` until it succeeds (a window that is still coming).
    bool CommandWhenReady(const std::string& command, std::chrono::milliseconds timeout);
    // XWayland's display (":N"), open to this process's user; empty when
    // there is none within the timeout.
    std::string XDisplay(std::chrono::milliseconds timeout);
    // Reads the desktop back with grim: the whole layout, or `area` of it.
    std::optional<PixelImage> Grab(const std::optional<Area>& area = std::nullopt);

private:
    int Run(const std::vector<std::string>& arguments, std::string* output = nullptr);

    pid_t pid_ = -1;
    std::string runtimeDir_;
    std::string socket_;
    std::string swaySocket_;
    std::string problem_;
};

// Runs `arguments` (no shell) with `environment` applied; the exit status
// (-1: not started), its standard output in `output` when asked for.
int RunProgram(const std::vector<std::string>& arguments, const EnvironmentChanges& environment,
               std::string* output = nullptr);
bool ProgramOnPath(const std::string& name);

}  // namespace waylandtest
