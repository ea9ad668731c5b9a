// A private X server for one test program: Xvfb on a display number it
// picks itself, killed when the object goes. Tests skip when Xvfb is missing.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace x11test {

class XvfbServer {
public:
    // `screen` like "1920x1080x24"; `extraArguments` go to Xvfb as they are.
    explicit XvfbServer(const std::string& screen, const std::vector<std::string>& extraArguments = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Running() const { return pid_ > 0 && !display_.empty(); }
    const std::string& Display() const { return display_; }  // ":N"
    void Stop();

private:
    pid_t pid_ = -1;
    std::string display_;
};

bool ProgramOnPath(const std::string& name);

// Runs `arguments` (no shell) with DISPLAY set to `display` and its output
// discarded; the exit status, or -1 when it could not be started.
int RunTool(const std::string& display, const std::vector<std::string>& arguments);

}  // namespace x11test
