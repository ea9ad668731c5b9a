#include "DialogTool.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace platform::toolkit {

namespace {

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

// Ours, with the command's variables in place of the inherited ones.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& replacements) {
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string inherited = *entry;
        const bool replaced = std::any_of(replacements.begin(), replacements.end(),
                                          [&](const std::string& r) { return nameOf(r) == nameOf(inherited); });
        if (!replaced) environment.push_back(inherited);
    }
    environment.insert(environment.end(), replacements.begin(), replacements.end());
    return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// True when the program showed the box and the user dismissed it.
bool Run(const DialogCommand& command) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return false;
    FileDescriptor ours(sockets[0]);
    FileDescriptor theirs(sockets[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.Get(), STDIN_FILENO);
    std::vector<std::string> arguments = command.arguments;
    std::vector<std::string> environment = ChildEnvironment(command.environment);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    pid_t child = 0;
    // Fails at once (ENOENT) when the program is not installed.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    theirs.Close();
    SendAll(ours.Get(), command.input);
    ours.Close();

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    if (!WIFEXITED(status)) return false;
    const auto& shown = command.shownStatuses;
    return std::find(shown.begin(), shown.end(), WEXITSTATUS(status)) != shown.end();
}

}  // namespace

bool ShowWithDialogTool(const std::vector<DialogCommand>& commands) {
    return std::any_of(commands.begin(), commands.end(), Run);
}

}  // namespace platform::toolkit
