// The WindowViewer program as a child process on a given display. Its output
// goes to an unnamed file, so a failing test can show what it printed. A
// viewer still running when the object goes is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace x11e2e {

class ViewerProcess {
public:
    // `program`: WindowViewer unless told.
    ViewerProcess(const std::string& display, const std::vector<std::string>& arguments,
                  const std::string& program = kWindowViewerPath);
    // Variables to set (or, without a value, to remove) in the program's environment.
    using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;
    ViewerProcess(const Environment& environment, const std::vector<std::string>& arguments,
                  const std::string& program = kWindowViewerPath);
    ~ViewerProcess();
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    static const char* const kWindowViewerPath;
    static const char* const kFormViewerPath;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // The exit code once the program has ended within `timeout` (128 + the
    // signal number when a signal ended it); none while it still runs.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    bool Running() { return !WaitForExit(std::chrono::milliseconds(0)).has_value(); }
    // What the program wrote to its standard output and error so far.
    std::string Output() const;

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::FILE* output_ = nullptr;
};

}  // namespace x11e2e
