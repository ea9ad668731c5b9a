#include "X11MessageBox.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include <windows.h>

#include "X11Text.h"

extern char** environ;

namespace platform::x11 {

namespace {

// The exit status of xmessage when its OK button was pressed.
constexpr int kOkStatus = 101;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

void SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL: a box that died early must not take us with SIGPIPE.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

// True when xmessage showed the box and the user dismissed it.
bool RunXmessage(const std::string& displayName, const std::string& text, const std::string& caption) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return false;
    FileDescriptor ours(sockets[0]);
    FileDescriptor theirs(sockets[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.Get(), STDIN_FILENO);
    std::vector<std::string> arguments = {"xmessage", "-center", "-title", caption, "-buttons", "OK:101",
                                          "-default", "OK"};
    if (!displayName.empty()) {
        arguments.push_back("-display");
        arguments.push_back(displayName);
    }
    arguments.push_back("-file");
    arguments.push_back("-");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "xmessage", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    theirs.Close();
    SendAll(ours.Get(), text);
    ours.Close();

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    // 0: closed through the window manager; 1: xmessage could not run.
    return WIFEXITED(status) && (WEXITSTATUS(status) == kOkStatus || WEXITSTATUS(status) == 0);
}

}  // namespace

int ShowMessageBox(const std::string& displayName, const std::wstring& text, const std::wstring& caption,
                   uint32_t /*type*/) {
    const std::string utf8Text = ToUtf8(text);
    const std::string utf8Caption = ToUtf8(caption);
    if (!RunXmessage(displayName, utf8Text, utf8Caption)) {
        std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    }
    return IDOK;
}

}  // namespace platform::x11
