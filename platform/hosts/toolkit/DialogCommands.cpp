#include "DialogCommands.h"

#include <utility>

#include <windows.h>

#include "TextEncoding.h"

namespace platform::toolkit {

namespace {

// xmessage's status for its one button.
constexpr int kXmessageOk = 101;

bool IsKde(const std::string& desktop) { return desktop.find("KDE") != std::string::npos; }

// Empty: the child's own $DISPLAY.
std::vector<std::string> DisplayEnvironment(const DialogRequest& request) {
    if (request.displayName.empty()) return {};
    return {"DISPLAY=" + request.displayName};
}

DialogCommand Zenity(const DialogRequest& request, const std::string& text, const std::string& caption) {
    const bool error = (request.type & MB_ICONERROR) != 0;
    // No markup: the text is shown as it is, backslashes and brackets included.
    return {{"zenity", error ? "--error" : "--info", "--title=" + caption, "--text=" + text, "--no-markup",
             "--no-wrap"},
            DisplayEnvironment(request),
            {},
            {0, 1}};  // 1: closed through the window manager
}

DialogCommand Kdialog(const DialogRequest& request, const std::string& text, const std::string& caption) {
    const bool error = (request.type & MB_ICONERROR) != 0;
    return {{"kdialog", "--title=" + caption, std::string(error ? "--error=" : "--msgbox=") + text},
            DisplayEnvironment(request),
            {},
            {0, 1}};
}

DialogCommand Xmessage(const DialogRequest& request) {
    // In the C locale xmessage needs one ISO 8859-1 font ("fixed" is on
    // every server); in any other it wants fonts for all of the locale's
    // character sets and warns about each one missing.
    std::vector<std::string> environment = DisplayEnvironment(request);
    environment.push_back("LC_ALL=C");
    return {{"xmessage", "-center", "-fn", "fixed", "-title", ToLatin1(request.caption), "-buttons", "OK:101",
             "-default", "OK", "-file", "-"},
            std::move(environment),
            ToLatin1(request.text),
            {kXmessageOk, 0}};  // 0: closed through the window manager
}

}  // namespace

std::vector<DialogCommand> DialogCommands(const DialogRequest& request) {
    const std::wstring lines = WithLineFeeds(request.text);
    const std::string text = ToUtf8(lines);
    const std::string caption = ToUtf8(request.caption);
    DialogRequest plain = request;
    plain.text = lines;
    std::vector<DialogCommand> commands;
    if (IsKde(request.desktop)) {
        commands.push_back(Kdialog(request, text, caption));
        commands.push_back(Zenity(request, text, caption));
    } else {
        commands.push_back(Zenity(request, text, caption));
        commands.push_back(Kdialog(request, text, caption));
    }
    commands.push_back(Xmessage(plain));
    return commands;
}

}  // namespace platform::toolkit
