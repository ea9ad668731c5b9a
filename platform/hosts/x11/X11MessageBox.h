// Message boxes on an X display: the first dialog program that can show the
// box there (toolkit/DialogCommands), when the display can be reached. Where
// no box can be shown the text goes to standard error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/toolkit/DialogCommands.h"

namespace platform::x11 {

// Returns IDOK (the boxes we show have only an OK button).
int ShowMessageBox(const std::string& displayName, const std::wstring& text, const std::wstring& caption,
                   uint32_t type);
// The same with the commands to try given.
int ShowMessageBox(const std::string& displayName, const std::wstring& text, const std::wstring& caption,
                   const std::vector<toolkit::DialogCommand>& commands);

}  // namespace platform::x11
