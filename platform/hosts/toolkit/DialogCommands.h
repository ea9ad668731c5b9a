// The programs that can show a message box on an X desktop, and how each is
// started for one box: the desktop's own dialog tool (zenity, or kdialog on
// KDE) where one is installed, else xmessage. Every command is an argument
// vector for a child started without a shell; the text is one argument of
// the form --option=text, or standard input, so it can never pass for an
// option.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::toolkit {

struct DialogCommand {
    std::vector<std::string> arguments;  // the program first, looked up on PATH
    // Set in the child's environment, replacing what it would inherit.
    std::vector<std::string> environment;
    std::string input;  // written to the child's standard input
    // Exit statuses that mean the box was shown and then dismissed.
    std::vector<int> shownStatuses;
};

struct DialogRequest {
    std::string displayName;
    std::wstring text;
    std::wstring caption;
    uint32_t type = 0;  // MB_* flags; MB_ICONERROR picks the tools' error look
    std::string desktop;  // $XDG_CURRENT_DESKTOP: decides which tool comes first
};

// In the order to try them.
std::vector<DialogCommand> DialogCommands(const DialogRequest& request);

}  // namespace platform::toolkit
