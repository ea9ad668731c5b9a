#include "ViewerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace x11e2e {

namespace {

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

const char* const ViewerProcess::kWindowViewerPath = SKYRIFT_WINDOWVIEWER_PATH;
const char* const ViewerProcess::kFormViewerPath = SKYRIFT_FORMVIEWER_PATH;

ViewerProcess::ViewerProcess(const std::string& display, const std::vector<std::string>& arguments,
                             const std::string& program)
    : ViewerProcess(Environment{{"DISPLAY", display}}, arguments, program) {}

ViewerProcess::ViewerProcess(const Environment& changes, const std::vector<std::string>& arguments,
                             const std::string& program) {
    output_ = std::tmpfile();
    if (output_ == nullptr) return;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Our own environment (sanitizer options included), on the test's desktop.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool changed = false;
        for (const auto& [name, value] : changes) {
            changed |= std::strncmp(*entry, (name + "=").c_str(), name.size() + 1) == 0;
        }
        if (!changed) environment.emplace_back(*entry);
    }
    for (const auto& [name, value] : changes) {
        if (value) environment.push_back(name + "=" + *value);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(output_), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(output_), STDERR_FILENO);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> environmentPointers = Pointers(environment);
    if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, argvPointers.data(), environmentPointers.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

ViewerProcess::~ViewerProcess() {
    if (pid_ > 0 && !exitCode_) {
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (output_ != nullptr) std::fclose(output_);
}

std::optional<int> ViewerProcess::WaitForExit(std::chrono::milliseconds timeout) {
    if (exitCode_ || pid_ <= 0) return exitCode_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            exitCode_ = ExitCodeOf(status);
            return exitCode_;
        }
        if (ended < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string ViewerProcess::Output() const {
    if (output_ == nullptr) return {};
    std::string text;
    char buffer[4096];
    // The child writes through its own descriptor; we read from the start.
    const int fd = fileno(output_);
    for (off_t offset = 0;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, offset);
        if (n <= 0) break;
        text.append(buffer, size_t(n));
        offset += n;
    }
    return text;
}

}  // namespace x11e2e
