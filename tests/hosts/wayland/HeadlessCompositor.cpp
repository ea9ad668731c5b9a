#include "HeadlessCompositor.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace waylandtest {

namespace {

constexpr std::chrono::seconds kStartTimeout{15};
constexpr char kSocketName[] = "wayland-1";

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::vector<std::string> Environment(const EnvironmentChanges& changes) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& [name, value] : changes) replaced |= text.rfind(name + "=", 0) == 0;
        if (!replaced) environment.push_back(text);
    }
    for (const auto& [name, value] : changes) {
        if (value) environment.push_back(name + "=" + *value);
    }
    return environment;
}

std::string ReadAll(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char chunk[65536];
    size_t read = 0;
    while ((read = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, read);
    return text;
}

// A binary PPM (P6, 8 bits) as grim writes it.
std::optional<PixelImage> ParsePpm(const std::string& data) {
    std::istringstream in(data);
    std::string magic;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maximum = 0;
    in >> magic >> width >> height >> maximum;
    if (magic != "P6" || maximum != 255 || width == 0 || height == 0) return std::nullopt;
    in.get();
    const size_t offset = static_cast<size_t>(in.tellg());
    if (data.size() < offset + size_t{width} * height * 3) return std::nullopt;
    PixelImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t{width} * height);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data() + offset);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = uint32_t{bytes[i * 3]} << 16 | uint32_t{bytes[i * 3 + 1]} << 8 | bytes[i * 3 + 2];
    }
    return image;
}

}  // namespace

bool ProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

int RunProgram(const std::vector<std::string>& arguments, const EnvironmentChanges& environment,
               std::string* output) {
    std::FILE* captured = std::tmpfile();
    if (captured == nullptr) return -1;
    std::vector<std::string> argv = arguments;
    std::vector<std::string> env = Environment(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(captured), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(env);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid) {
        std::fclose(captured);
        return -1;
    }
    if (output != nullptr) *output = ReadAll(captured);
    std::fclose(captured);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

HeadlessCompositor::HeadlessCompositor(Kind kind, bool xwayland) {
    const char* program = kind == Kind::Sway ? "sway" : "weston";
    if (!ProgramOnPath(program)) {
        problem_ = std::string(program) + " is not installed";
        return;
    }
    char pattern[] = "/tmp/skyrift-wayland-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        problem_ = "no runtime folder";
        return;
    }
    runtimeDir_ = pattern;
    std::vector<std::string> argv;
    if (geteuid() == 0) {
        const passwd* user = getpwnam(kTestUser);
        if (user == nullptr) {
            problem_ = std::string("running as root without the test user ") + kTestUser;
            return;
        }
        if (chown(runtimeDir_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            problem_ = "cannot hand the runtime folder to the test user";
            return;
        }
        // setpriv runs the compositor in its own place (runuser would stay
        // between as its parent and could leave it an orphan at the end).
        argv = {"setpriv", "--reuid=" + std::to_string(user->pw_uid), "--regid=" + std::to_string(user->pw_gid),
                "--clear-groups", "--"};
    }
    const std::string config = runtimeDir_ + "/config";
    {
        std::ofstream file(config);
        file << (xwayland ? "xwayland force\n" : "xwayland disable\n") <<
                "default_border none\n"
                "default_floating_border none\n"
                "focus_follows_mouse no\n"
                "output * bg #000000 solid_color\n"
                // Test windows and the viewer float where the tests put them.
                "for_window [title=\"^Skyrift \"] floating enable\n"
                "for_window [title=\"^Velmar Skyrift\"] floating enable\n";
    }
    chmod(config.c_str(), 0644);
    argv.insert(argv.end(), {"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + runtimeDir_,
                             "XDG_RUNTIME_DIR=" + runtimeDir_});
    if (kind == Kind::Sway) {
        argv.insert(argv.end(), {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "sway",
                                 "-c", config});
    } else {
        argv.insert(argv.end(), {"weston", "--backend=headless-backend.so", std::string("--socket=") + kSocketName,
                                 "--width=1024", "--height=768", "--idle-time=0"});
    }

    const std::string log = runtimeDir_ + "/log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argvPointers = Pointers(argv);
    if (posix_spawnp(&pid_, argv[0].c_str(), &actions, nullptr, argvPointers.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ <= 0) {
        problem_ = "cannot start the compositor";
        return;
    }

    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    const std::string socket = runtimeDir_ + "/" + kSocketName;
    while (std::chrono::steady_clock::now() < deadline) {
        bool ready = access(socket.c_str(), F_OK) == 0;
        if (ready && kind == Kind::Sway) {
            ready = false;
            for (const auto& entry : std::filesystem::directory_iterator(runtimeDir_)) {
                if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) {
                    swaySocket_ = entry.path().string();
                    ready = true;
                }
            }
        }
        if (ready) {
            socket_ = socket;
            break;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!Running()) {
        std::ifstream file(log);
        std::stringstream text;
        text << file.rdbuf();
        problem_ = std::string(program) + " did not start: " + text.str();
    }
}

HeadlessCompositor::~HeadlessCompositor() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (!runtimeDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir_, ignored);
    }
}

EnvironmentChanges HeadlessCompositor::ClientEnvironment() const {
    return {{"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", socket_}, {"SWAYSOCK", swaySocket_},
            {"DISPLAY", std::nullopt},        {"SKYRIFT_HOST", std::nullopt}};
}

int HeadlessCompositor::Run(const std::vector<std::string>& arguments, std::string* output) {
    return RunProgram(arguments, ClientEnvironment(), output);
}

bool HeadlessCompositor::Command(const std::string& command) {
    std::string output;
    if (Run({"swaymsg", command}, &output) != 0) return false;
    return output.find("\"success\": false") == std::string::npos;
}

bool HeadlessCompositor::CommandWhenReady(const std::string& command, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (Command(command)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::string HeadlessCompositor::XDisplay(std::chrono::milliseconds timeout) {
    // Only the compositor's children are told the display: one of them lets
    // our user in (when that is another one) and then writes the display
    // down. Asked again until XWayland is up.
    const std::string file = runtimeDir_ + "/x-display";
    const std::string allow = geteuid() == 0 ? "xhost +si:localuser:root >/dev/null && " : "";
    const std::string command = "exec sh -c '[ -n \"$DISPLAY\" ] && " + allow + "echo $DISPLAY > " + file + "'";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!Command(command)) return {};
        for (int i = 0; i < 20; ++i) {
            std::ifstream in(file);
            std::string display;
            if (in >> display && display.size() > 1 && display[0] == ':') return display;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return {};
}

std::optional<PixelImage> HeadlessCompositor::Grab(const std::optional<Area>& area) {
    std::vector<std::string> arguments = {"grim", "-t", "ppm"};
    if (area) {
        arguments.push_back("-g");
        arguments.push_back(std::to_string(area->left) + "," + std::to_string(area->top) + " " +
                            std::to_string(area->Width()) + "x" + std::to_string(area->Height()));
    }
    arguments.push_back("-");
    std::string output;
    if (Run(arguments, &output) != 0) return std::nullopt;
    return ParsePpm(output);
}

}  // namespace waylandtest
