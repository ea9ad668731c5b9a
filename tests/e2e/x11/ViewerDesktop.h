// A fixture for running the WindowViewer program on a private X desktop:
// Xvfb with two monitors side by side, a wallpaper of solid blocks, a client
// of our own that paints, moves the pointer and reads the screen back, and
// the viewer as a child process with its window found by its title.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "ScreenAccess.h"
#include "StretchedImageMatch.h"
#include "ViewerProcess.h"
#include "XvfbServer.h"

namespace x11e2e {

inline constexpr char kViewerTitle[] = "Velmar Skyrift (converted from Halvern sample)";
// The desktop's monitors: "left" and "right", 1024 x 768 each.
inline constexpr Area kLeftMonitor{0, 0, 1024, 768};
inline constexpr Area kRightMonitor{1024, 0, 2048, 768};
inline constexpr Area kWholeDesktop{0, 0, 2048, 768};

class ViewerDesktop : public ::testing::Test {
protected:
    // Long enough for a sanitizer build's first frames; passing runs take far less.
    static constexpr std::chrono::seconds kDeadline{20};

    virtual std::vector<std::string> ServerArguments() const { return {}; }
    void SetUp() override;
    void TearDown() override;

    void Xrandr(const std::vector<std::string>& arguments);
    // Solid blocks of 128 x 96 over the whole root background, no two
    // neighbours alike; each `variant` gives every block another colour. No
    // colour is near red or yellow, the pointer's colours.
    void PaintWallpaper(uint32_t variant);
    // The root window's pointer: 32 x 32, hot spot at its top-left corner,
    // the top half red and the bottom half yellow.
    void SetTwoColourPointer();
    void MovePointer(int16_t x, int16_t y);

    // Starts the viewer (or `program`) and waits until its window, named
    // `title`, is on screen.
    ::testing::AssertionResult StartViewer(const std::vector<std::string>& arguments,
                                           const std::string& program = ViewerProcess::kWindowViewerPath,
                                           const std::string& title = kViewerTitle);
    // Waits until a top-level window with this title is on screen.
    std::optional<xcb_window_t> WaitForWindow(const std::string& title);
    bool HasWindow(const std::string& title);
    // Asks a window to close, as a window manager does.
    void RequestClose(xcb_window_t window);
    // Closes the viewer's window; the exit code, or none when the program did
    // not end in time.
    std::optional<int> CloseViewer();

    Area ViewerWindowArea();
    PixelImage ReadViewer();
    PixelImage ReadDesktop();
    // Where a desktop area appears in the viewer when it shows `source`.
    Area InViewer(const Area& desktopArea, const Area& source);

    // Waits until the viewer shows the `source` part of the desktop stretched
    // over its window. The viewer's own window (which it mirrors too) and the
    // pointer's surroundings are left out.
    ::testing::AssertionResult ShowsStretched(const Area& source);
    // Waits until the viewer's window, compared with `source` of the desktop
    // as it is now stretched to the window's size, reaches `decibels` PSNR.
    // Unlike ShowsStretched this includes the viewer's picture of itself;
    // only the pointer's surroundings are left out.
    ::testing::AssertionResult ShowsStretchedWithItself(const Area& source, double decibels);
    // Waits until the viewer's image stays the same for `quiet`.
    ::testing::AssertionResult GoesStill(std::chrono::milliseconds quiet);
    // Waits until `check` holds for the viewer's image.
    template <typename Check>
    bool ViewerShows(Check check) {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        do {
            if (check(ReadViewer())) return true;
            Pause();
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    // What the viewer printed and the windows on the desktop, for failure messages.
    std::string Diagnostics();
    // With SKYRIFT_SCREENSHOTS naming a folder, saves the desktop there as `name`.png.
    void SaveScreenshot(const std::string& name);

    std::unique_ptr<x11test::XvfbServer> server_;
    xcb_connection_t* x_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    std::unique_ptr<ViewerProcess> viewer_;
    xcb_window_t viewerWindow_ = XCB_NONE;

private:
    static void Pause();
    std::vector<Area> AroundPointer();
    void Sync();
    xcb_atom_t Atom(const char* name);
    std::vector<std::pair<xcb_window_t, std::string>> TopLevelWindows();
    PixelImage Read(xcb_drawable_t drawable, const Area& area);
};

}  // namespace x11e2e
