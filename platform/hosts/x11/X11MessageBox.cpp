#include "X11MessageBox.h"

#include <cstdio>
#include <cstdlib>

#include <windows.h>

#include "X11Connection.h"
#include "hosts/toolkit/DialogTool.h"
#include "hosts/toolkit/TextEncoding.h"

namespace platform::x11 {

int ShowMessageBox(const std::string& displayName, const std::wstring& text, const std::wstring& caption,
                   uint32_t type) {
    toolkit::DialogRequest request;
    request.displayName = displayName;
    request.text = text;
    request.caption = caption;
    request.type = type;
    if (const char* desktop = std::getenv("XDG_CURRENT_DESKTOP")) request.desktop = desktop;
    return ShowMessageBox(displayName, text, caption, toolkit::DialogCommands(request));
}

int ShowMessageBox(const std::string& displayName, const std::wstring& text, const std::wstring& caption,
                   const std::vector<toolkit::DialogCommand>& commands) {
    // A dialog program that cannot reach the display ends as if its box had
    // been closed; without a display there is only standard error.
    const bool reachable = X11Connection::Open(displayName) != nullptr;
    const bool shown = reachable && toolkit::ShowWithDialogTool(commands);
    if (!shown) std::fprintf(stderr, "%s: %s\n", toolkit::ToUtf8(caption).c_str(), toolkit::ToUtf8(text).c_str());
    return IDOK;
}

}  // namespace platform::x11
