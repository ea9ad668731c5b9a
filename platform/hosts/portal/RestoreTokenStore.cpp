#include "RestoreTokenStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

namespace platform::portal {

namespace {

constexpr size_t kMaxTokenLength = 1024;

// Creates every missing directory of `path` with mode 0700.
bool MakeDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::string Directory(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string FileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) close(fd_);
            fd_ = other.release();
        }
        return *this;
    }
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// The token's folder, when it is the user's own real directory that nobody
// else may write into: a folder that is a symbolic link, or someone else's,
// could let another user read the token or plant one. Everything after is
// opened relative to it, so it cannot be swapped meanwhile.
FileDescriptor OpenOwnFolder(const std::string& path) {
    FileDescriptor folder(open(Directory(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) return folder;
    struct stat info {};
    if (fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 022) != 0) {
        return FileDescriptor(-1);
    }
    return folder;
}

}  // namespace

bool IsPlausibleToken(const std::string& token) {
    if (token.empty() || token.size() > kMaxTokenLength) return false;
    for (char c : token) {
        if (c <= ' ' || c > '~') return false;
    }
    return true;
}

std::string RestoreTokenStore::DefaultPath() {
    std::string base;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.local/state";
    } else {
        return {};
    }
    return base + "/velmar-skyrift/screencast-restore-token";
}

std::string RestoreTokenStore::Load() const {
    if (path_.empty()) return {};
    const FileDescriptor folder = OpenOwnFolder(path_);
    if (folder.get() < 0) return {};
    FileDescriptor file(openat(folder.get(), FileName(path_).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.get() < 0) return {};
    struct stat info {};
    if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0 || info.st_size > static_cast<off_t>(kMaxTokenLength + 1)) {
        return {};
    }
    std::string token(static_cast<size_t>(info.st_size), '\0');
    const ssize_t got = read(file.get(), token.data(), token.size());
    if (got != static_cast<ssize_t>(token.size())) return {};
    while (!token.empty() && token.back() == '\n') token.pop_back();
    return IsPlausibleToken(token) ? token : std::string();
}

bool RestoreTokenStore::Save(const std::string& token) const {
    if (path_.empty() || !IsPlausibleToken(token)) return false;
    if (!MakeDirectories(path_)) return false;
    const FileDescriptor folder = OpenOwnFolder(path_);
    if (folder.get() < 0) return false;
    // Written beside the old file and renamed over it, so a crash leaves one
    // whole token or the other.
    std::string temporary;
    FileDescriptor file(-1);
    for (int attempt = 0; attempt < 16 && file.get() < 0; ++attempt) {
        temporary = ".restore-token." + std::to_string(getpid()) + "." + std::to_string(std::random_device{}());
        file = FileDescriptor(openat(folder.get(), temporary.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    }
    if (file.get() < 0) return false;
    const std::string text = token + "\n";
    const bool written = fchmod(file.get(), 0600) == 0 &&
                         write(file.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         fsync(file.get()) == 0 && close(file.release()) == 0;
    if (!written || renameat(folder.get(), temporary.c_str(), folder.get(), FileName(path_).c_str()) != 0) {
        unlinkat(folder.get(), temporary.c_str(), 0);
        return false;
    }
    return true;
}

}  // namespace platform::portal
