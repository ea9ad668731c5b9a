// How each dialog program is started for a box: which comes first, the text
// as one argument that cannot pass for an option (or on standard input),
// line breaks made plain, and xmessage in a locale whose font exists.
#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>

#include "hosts/toolkit/DialogCommands.h"

using platform::toolkit::DialogCommand;
using platform::toolkit::DialogCommands;
using platform::toolkit::DialogRequest;

namespace {

std::vector<std::string> Programs(const std::vector<DialogCommand>& commands) {
    std::vector<std::string> programs;
    for (const DialogCommand& command : commands) programs.push_back(command.arguments.front());
    return programs;
}

bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

const DialogCommand& Command(const std::vector<DialogCommand>& commands, const std::string& program) {
    return *std::find_if(commands.begin(), commands.end(),
                         [&](const DialogCommand& c) { return c.arguments.front() == program; });
}

DialogRequest Request(const wchar_t* text, uint32_t type = MB_OK, const char* desktop = "GNOME") {
    DialogRequest request;
    request.displayName = ":7";
    request.text = text;
    request.caption = L"Proper usage";
    request.type = type;
    request.desktop = desktop;
    return request;
}

TEST(DialogCommands, TheDesktopsOwnToolComesFirstAndXmessageLast) {
    struct Case {
        const char* desktop;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"GNOME", {"zenity", "kdialog", "xmessage"}},
        {"", {"zenity", "kdialog", "xmessage"}},
        {"KDE", {"kdialog", "zenity", "xmessage"}},
        {"ubuntu:KDE", {"kdialog", "zenity", "xmessage"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Programs(DialogCommands(Request(L"x", MB_OK, c.desktop))), c.order) << c.desktop;
}

TEST(DialogCommands, TextAndCaptionGoAsOneArgumentWithPlainLineBreaks) {
    const auto commands = DialogCommands(Request(L"--help\n\r-x \\n <b>", MB_OK));
    const auto& zenity = Command(commands, "zenity").arguments;
    EXPECT_TRUE(Has(zenity, "--text=--help\n-x \\n <b>"));
    EXPECT_TRUE(Has(zenity, "--title=Proper usage"));
    EXPECT_TRUE(Has(zenity, "--no-markup"));
    EXPECT_TRUE(Has(zenity, "--info"));
    const auto& kdialog = Command(commands, "kdialog").arguments;
    EXPECT_TRUE(Has(kdialog, "--msgbox=--help\n-x \\n <b>"));
    EXPECT_TRUE(Has(kdialog, "--title=Proper usage"));
    // xmessage reads the text from standard input.
    const DialogCommand& xmessage = Command(commands, "xmessage");
    EXPECT_EQ(xmessage.input, "--help\n-x \\n <b>");
    EXPECT_FALSE(Has(xmessage.arguments, "--help\n-x \\n <b>"));
    for (const DialogCommand& command : commands) {
        EXPECT_TRUE(Has(command.environment, "DISPLAY=:7")) << command.arguments.front();
    }
}

TEST(DialogCommands, ErrorBoxesLookLikeErrors) {
    const auto commands = DialogCommands(Request(L"Failed", MB_OK | MB_ICONERROR));
    EXPECT_TRUE(Has(Command(commands, "zenity").arguments, "--error"));
    EXPECT_TRUE(Has(Command(commands, "kdialog").arguments, "--error=Failed"));
}

TEST(DialogCommands, XmessageRunsInTheCLocaleWithAFontEveryServerHas) {
    const auto commands = DialogCommands(Request(L"caf\u00e9 \u20ac"));
    const DialogCommand& xmessage = Command(commands, "xmessage");
    EXPECT_TRUE(Has(xmessage.environment, "LC_ALL=C"));
    const auto font = std::find(xmessage.arguments.begin(), xmessage.arguments.end(), "-fn");
    ASSERT_NE(font, xmessage.arguments.end());
    EXPECT_EQ(*(font + 1), "fixed");
    EXPECT_EQ(xmessage.input, "caf\xE9 ?");
}

}  // namespace
