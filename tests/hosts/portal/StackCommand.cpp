#include "StackCommand.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include <systemd/sd-bus.h>

extern char** environ;

namespace portal_test {

std::string StackMode() {
    const char* mode = std::getenv("SKYRIFT_PORTAL_STACK");
    return mode ? mode : "";
}

int Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int BusNameOwnerPid(const std::string& name) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return 0;
    sd_bus_creds* creds = nullptr;
    pid_t pid = 0;
    if (sd_bus_get_name_creds(bus, name.c_str(), SD_BUS_CREDS_PID, &creds) >= 0) {
        sd_bus_creds_get_pid(creds, &pid);
        sd_bus_creds_unref(creds);
    }
    sd_bus_flush_close_unref(bus);
    return pid;
}

}  // namespace portal_test
