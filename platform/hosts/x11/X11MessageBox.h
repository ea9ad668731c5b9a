// Message boxes on a live desktop: the first dialog program that can show
// the box (see X11DialogCommands), started without a shell and waited for on
// the calling thread. Where no box can be shown the text goes to standard
// error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "X11DialogCommands.h"

namespace platform::x11 {

// Returns IDOK (the boxes we show have only an OK button).
int ShowMessageBox(const std::string& displayName, const std::wstring& text, const std::wstring& caption,
                   uint32_t type);
// The same with the commands to try given.
int ShowMessageBox(const std::string& displayName, const std::wstring& text, const std::wstring& caption,
                   const std::vector<DialogCommand>& commands);

}  // namespace platform::x11
