#include "EnvironmentSwitch.h"

#include <cstdio>
#include <string>

namespace platform {

void WarnUnknownSwitchValue(std::string_view variable, std::string_view value,
                            std::span<const std::string_view> accepted) {
    std::string line(variable);
    line += ": \"";
    line += value;
    line += "\" is not one of ";
    bool first = true;
    for (const std::string_view name : accepted) {
        line += first ? "\"" : ", \"";
        line += name;
        line += '"';
        first = false;
    }
    line += "; going on as without it\n";
    // One write, so that lines of different threads do not mix.
    std::fputs(line.c_str(), stderr);
}

}  // namespace platform
