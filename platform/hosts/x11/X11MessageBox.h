// Message boxes on a live desktop: `xmessage` from PATH, started without a
// shell, its text fed through standard input (so no text can pass for an
// option), waited for on the calling thread. Where no box can be shown the
// text goes to standard error.
#pragma once

#include <cstdint>
#include <string>

namespace platform::x11 {

// Returns IDOK (the boxes we show have only an OK button).
int ShowMessageBox(const std::string& displayName, const std::wstring& text, const std::wstring& caption,
                   uint32_t type);

}  // namespace platform::x11
