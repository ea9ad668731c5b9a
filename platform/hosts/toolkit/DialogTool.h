// Runs a desktop's dialog program for one message box: each command in turn,
// started without a shell and waited for on the calling thread, until one
// shows the box.
#pragma once

#include <vector>

#include "DialogCommands.h"

namespace platform::toolkit {

// True when a program showed the box and the user dismissed it.
bool ShowWithDialogTool(const std::vector<DialogCommand>& commands);

}  // namespace platform::toolkit
