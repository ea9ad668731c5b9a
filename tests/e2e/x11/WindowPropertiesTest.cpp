// Both programs' windows as window managers, docks and task lists see them,
// read back with xprop: class, names, process and machine, the asked-for
// place, the icon.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <sstream>

#include "ViewerDesktop.h"

namespace x11e2e {
namespace {

struct ProgramCase {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    std::string title;
    std::vector<std::string> expectedLines;  // besides the process and machine
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

std::string QuotedTitle(const std::string& title) { return "\"" + title + "\""; }

class WindowProperties : public ViewerDesktop, public ::testing::WithParamInterface<ProgramCase> {
protected:
    // Every line xprop prints for the window.
    std::string Xprop(xcb_window_t window) {
        std::ostringstream command;
        command << "xprop -display " << server_->Display() << " -id " << window;
        std::string text;
        if (std::FILE* pipe = popen(command.str().c_str(), "r")) {
            std::array<char, 4096> buffer;
            while (size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) text.append(buffer.data(), got);
            pclose(pipe);
        }
        return text;
    }
};

TEST_P(WindowProperties, NameTheProgramItsClassItsProcessAndItsIcon) {
    if (!x11test::ProgramOnPath("xprop")) GTEST_SKIP() << "xprop is not installed";
    const ProgramCase& c = GetParam();
    ASSERT_TRUE(StartViewer(c.arguments, c.program, c.title));
    const std::string properties = Xprop(viewerWindow_);
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    std::vector<std::string> lines = c.expectedLines;
    lines.push_back("_NET_WM_PID(CARDINAL) = " + std::to_string(viewer_->Pid()));
    lines.push_back("WM_CLIENT_MACHINE(STRING) = \"" + std::string(host) + "\"");
    lines.push_back("_NET_WM_NAME(UTF8_STRING) = " + QuotedTitle(c.title));
    // The icon in several sizes, the smallest and a large one at least.
    lines.push_back("Icon (16 x 16):");
    lines.push_back("Icon (64 x 64):");
    for (const std::string& line : lines) {
        EXPECT_NE(properties.find(line), std::string::npos)
            << "no \"" << line << "\" in:\n" << properties.substr(0, 2000);
    }
    EXPECT_EQ(CloseViewer(), 0) << Diagnostics();
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WindowProperties,
    ::testing::Values(
        ProgramCase{"WindowViewer",
                    ViewerProcess::kWindowViewerPath,
                    {},
                    kViewerTitle,
                    {"WM_CLASS(STRING) = \"WindowViewer\", \"VelmarSkyrift\"",
                     "WM_NAME(STRING) = " + QuotedTitle(kViewerTitle),
                     // Where CreateWindow put the client area: 0, 0 plus the frame.
                     "program specified location: ", "program specified size: 600 by 335",
                     "window gravity: Static"}},
        ProgramCase{"FormViewer",
                    ViewerProcess::kFormViewerPath,
                    {},
                    "Velmar Skyrift",
                    {"WM_CLASS(STRING) = \"FormViewer\", \"VelmarSkyrift\""}}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace x11e2e
