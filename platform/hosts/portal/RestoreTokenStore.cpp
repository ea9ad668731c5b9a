#include "RestoreTokenStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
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
    FileDescriptor file(open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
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
    // Written beside the old file and renamed over it, so a crash leaves one
    // whole token or the other.
    std::string temporary = Directory(path_) + "/.restore-token.XXXXXX";
    FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) return false;
    const std::string text = token + "\n";
    const bool written = fchmod(file.get(), 0600) == 0 &&
                         write(file.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         fsync(file.get()) == 0 && close(file.release()) == 0;
    if (!written || rename(temporary.c_str(), path_.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace platform::portal
