// A program the test starts inside the desktop, its standard error in a
// file; ended by its process id if it is still running at the end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gnome_test {

class ChildProcess {
public:
    // `environment` entries override the test's own; an empty value removes one.
    ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    bool Running();
    // The exit code, or -1 when it has not ended within `timeout` (or died of a signal).
    int WaitExit(std::chrono::milliseconds timeout);
    std::string Errors() const;

private:
    pid_t pid_ = 0;
    bool exited_ = false;
    int status_ = 0;
    std::string errors_;
};

// Runs `argv` with its standard output in `out`; false unless it ends with
// 0 within `timeout`. Ended by its process id when it does not.
bool RunCapturing(const std::vector<std::string>& argv, std::vector<uint8_t>& out, std::chrono::milliseconds timeout);

// The copy of a program beside the test, where the desktop's user can run it.
std::string StackProgram(const std::string& name);

}  // namespace gnome_test
