// How soon the viewer's picture of itself settles after a change, and what
// the viewer costs once the desktop is still. On a private 2048x768 Xvfb with
// two monitors and a wallpaper of blocks, the WindowViewer program mirrors
// all outputs; after each step (start, one monitor removed, the window
// resized, the pointer stopped over it) its window is compared with the desktop, as it is at that moment,
// stretched to the window's size (the nested picture included, the pointer's
// surroundings not), until the picture has been still for a second:
//   <step>: 35 dB after <ms> ms, <dB> dB at 1 s, still after <ms> ms
// then, with nothing polling, the viewer's CPU over the idle seconds:
//   idle: viewer <fraction> of a core over <s> s
//   x11_nested_picture [--idle-seconds S]
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include "ScreenAccess.h"
#include "StretchedImageMatch.h"
#include "ViewerProcess.h"
#include "XvfbServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using x11e2e::Area;
using x11e2e::PixelImage;

constexpr double kConverged = 35;
constexpr Area kWholeDesktop{0, 0, 2048, 768};
constexpr Area kLeftMonitor{0, 0, 1024, 768};

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// User and system time of a process in seconds.
double ProcessSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::atof(field.c_str());
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

struct Desktop {
    xcb_connection_t* x = nullptr;
    xcb_screen_t* screen = nullptr;
    std::string display;

    void Sync() { std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr)); }
    int Xrandr(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xrandr");
        return x11test::RunTool(display, arguments);
    }
};

// Polls until the picture has been still for a second (or 15 s went by).
void Measure(const char* step, Desktop& desktop, xcb_window_t window, const Area& source) {
    const Clock::time_point start = Clock::now();
    Clock::time_point converged{};
    Clock::time_point lastChange = start;
    double atOneSecond = NAN;
    PixelImage last;
    for (;;) {
        const Area area = x11e2e::WindowArea(desktop.x, window, desktop.screen->root);
        PixelImage shown = x11e2e::ReadImage(desktop.x, window, Area{0, 0, area.Width(), area.Height()});
        const PixelImage screen = x11e2e::ReadImage(desktop.x, desktop.screen->root, kWholeDesktop);
        // The X server draws the pointer over the screen, not into it.
        x11e2e::ReplyPtr<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(desktop.x, xcb_query_pointer(desktop.x, desktop.screen->root), nullptr));
        std::vector<Area> ignored;
        if (pointer) {
            const int32_t reach = 2 * x11e2e::kPointerSize;
            ignored.push_back(Area{pointer->root_x - reach, pointer->root_y - reach, pointer->root_x + reach,
                                   pointer->root_y + reach});
        }
        // Stamped once both images are in: the picture is at least that old.
        const Clock::time_point now = Clock::now();
        const double psnr = x11e2e::StretchedPsnr(screen, source, shown, ignored);
        if (psnr >= kConverged && converged == Clock::time_point{}) converged = now;
        if (std::isnan(atOneSecond) && now - start >= std::chrono::seconds(1)) atOneSecond = psnr;
        if (shown.pixels != last.pixels || shown.width != last.width) {
            last = std::move(shown);
            lastChange = now;
        }
        if ((now - lastChange >= std::chrono::seconds(1) && now - start >= std::chrono::seconds(1)) ||
            now - start >= std::chrono::seconds(15)) {
            break;
        }
    }
    const std::string reached = converged == Clock::time_point{}
                                    ? std::string("never")
                                    : std::to_string(int(Milliseconds(converged - start)));
    std::printf("%s: 35 dB after %s ms, %.1f dB at 1 s, still after %.0f ms\n", step, reached.c_str(), atOneSecond,
                Milliseconds(lastChange - start));
}

}  // namespace

int main(int argc, char** argv) {
    double idleSeconds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--idle-seconds") idleSeconds = std::atof(argv[i + 1]);
    }
    x11test::XvfbServer server("2048x768x24");
    if (!server.Running()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    Desktop desktop;
    desktop.display = server.Display();
    desktop.x = xcb_connect(desktop.display.c_str(), nullptr);
    if (xcb_connection_has_error(desktop.x) != 0) return 1;
    desktop.screen = xcb_setup_roots_iterator(xcb_get_setup(desktop.x)).data;
    desktop.Xrandr({"--setmonitor", "left", "1024/270x768/203+0+0", "screen"});
    desktop.Xrandr({"--setmonitor", "right", "1024/270x768/203+1024+0", "none"});
    x11e2e::PaintBlockWallpaper(desktop.x, *desktop.screen, 0);
    x11e2e::SetTwoColourRootPointer(desktop.x, *desktop.screen);
    xcb_warp_pointer(desktop.x, XCB_NONE, desktop.screen->root, 0, 0, 0, 0, 2000, 700);
    desktop.Sync();

    x11e2e::ViewerProcess viewer(desktop.display, {});
    xcb_window_t window = XCB_NONE;
    for (int i = 0; i < 500 && window == XCB_NONE && viewer.Running(); ++i) {
        window = x11e2e::WindowOfProcess(desktop.x, desktop.screen->root, uint32_t(viewer.Pid()));
        if (window == XCB_NONE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (window == XCB_NONE) {
        std::fprintf(stderr, "no viewer window: %s\n", viewer.Output().c_str());
        return 1;
    }
    Measure("start", desktop, window, kWholeDesktop);
    desktop.Xrandr({"--delmonitor", "right"});
    Measure("one monitor removed", desktop, window, kLeftMonitor);
    const uint32_t size[] = {700, 420};
    xcb_configure_window(desktop.x, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    desktop.Sync();
    Measure("resized", desktop, window, kLeftMonitor);
    for (int16_t x = 100; x <= 300; x += 50) {
        xcb_warp_pointer(desktop.x, XCB_NONE, desktop.screen->root, 0, 0, 0, 0, x, 150);
        desktop.Sync();
    }
    Measure("pointer stopped over the viewer", desktop, window, kLeftMonitor);

    const double before = ProcessSeconds(viewer.Pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    const double used = ProcessSeconds(viewer.Pid()) - before;
    std::printf("idle: viewer %.4f of a core over %.0f s\n", used / idleSeconds, idleSeconds);
    xcb_disconnect(desktop.x);
    return 0;
}
