// Helpers for tests that run inside the private desktop of portal-stack.sh.
#pragma once

#include <string>
#include <vector>

namespace portal_test {

// "live", "refuse", or empty outside the desktop.
std::string StackMode();
// Runs a program (no shell) and returns its exit status, -1 when it could not start.
int Run(const std::vector<std::string>& argv);
// The process id of the bus name's owner, 0 when it has none.
int BusNameOwnerPid(const std::string& name);

}  // namespace portal_test
