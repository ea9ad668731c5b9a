// The viewers on a real GNOME desktop (headless mutter, xdg-desktop-portal
// with its GNOME backend), driven as a person would: the portal's dialog is
// answered with mutter's virtual pointer, and what the viewer shows is
// judged against mutter's own pictures of the desktop. Run by
// gnome-stack-run.sh; the desktop's background is a pattern window on
// mutter's XWayland. A failing case leaves the desktop's picture as
// failed-*.ppm in the test's working folder.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "DesktopPictures.h"
#include "MutterDesktop.h"
#include "PatternWindow.h"
#include "PortalDialog.h"

namespace {

using namespace gnome_test;
using namespace std::chrono_literals;

constexpr uint32_t kAltL = 0xffe9;
constexpr uint32_t kF4 = 0xffc1;
// What bilinear filtering and mutter's own conversions leave of a faithful copy.
constexpr double kMirrorDb = 30;

struct Mirror {
    Box view;      // the viewer's picture on the desktop
    Box nested;    // its own picture inside it
    double db = 0;
};

class GnomeDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("SKYRIFT_GNOME_MONITORS") == nullptr) GTEST_SKIP() << "needs gnome-stack-run.sh";
        std::string failure;
        ASSERT_TRUE(desktop_.Open(failure)) << failure;
        const Box bounds = Bounds();
        ASSERT_TRUE(pattern_.Show(uint32_t(bounds.Width()), uint32_t(bounds.Height()), failure)) << failure;
        Park();
        // The desktop as it is before any viewer: pattern and pointer.
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(desktop_.Capture(before_));
            if (before_.Colour(70, 70) == PatternWindow::PatternAt(70, 70)) break;
            std::this_thread::sleep_for(100ms);
        }
        ASSERT_EQ(before_.Colour(70, 70), PatternWindow::PatternAt(70, 70)) << "the pattern does not show";
        char state[] = "/tmp/skyrift-gnome-state.XXXXXX";
        ASSERT_NE(mkdtemp(state), nullptr);
        state_ = state;
    }
    void TearDown() override {
        if (!state_.empty()) std::system(("rm -rf " + state_).c_str());
    }

    Box Bounds() const {
        Box box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const Monitor& m : desktop_.Monitors()) {
            box = {std::min(box.left, m.x), std::min(box.top, m.y), std::max(box.right, m.x + int32_t(m.width)),
                   std::max(box.bottom, m.y + int32_t(m.height))};
        }
        return box;
    }
    // The pointer in the first monitor's bottom-right corner, out of the way.
    void Park() {
        const Monitor& m = desktop_.Monitors()[0];
        desktop_.MovePointer(m.x + m.width - 2, m.y + m.height - 2);
        std::this_thread::sleep_for(100ms);
    }

    std::unique_ptr<ChildProcess> Start(const std::string& program, std::vector<std::string> args = {}) {
        args.insert(args.begin(), StackProgram(program));
        return std::make_unique<ChildProcess>(
            args, std::map<std::string, std::string>{{"SKYRIFT_HOST", "portal"}, {"XDG_STATE_HOME", state_}});
    }

    // Waits for the portal's dialog and answers it; the pointer parked after.
    bool Answer(bool share, int rows = 1) {
        const bool answered = AnswerScreenShare(desktop_, share, rows);
        Park();
        return answered;
    }

    // Where the viewer's window shows up, and how closely it shows the
    // desktop (the desktop being the same picture, the viewer in it).
    static Mirror Judge(const Picture& before, const Picture& now, const Picture* desktop = nullptr) {
        Mirror mirror;
        mirror.view = Changed(before, now, 40);
        if (mirror.view.Width() < 100 || mirror.view.Height() < 100) return mirror;
        const Picture& whole = desktop ? *desktop : now;
        const double sx = double(mirror.view.Width()) / whole.width;
        const double sy = double(mirror.view.Height()) / whole.height;
        // One pixel more around the nested picture: its edges are filtered.
        mirror.nested = {mirror.view.left + int32_t(mirror.view.left * sx) - 1,
                         mirror.view.top + int32_t(mirror.view.top * sy) - 1,
                         mirror.view.left + int32_t(mirror.view.right * sx) + 2,
                         mirror.view.top + int32_t(mirror.view.bottom * sy) + 2};
        mirror.db = MirrorPsnr(now, mirror.view, whole, desktop ? Box{} : mirror.nested);
        return mirror;
    }

    // Polls until the viewer mirrors the desktop, or the part `shown` of it,
    // in two pictures one after the other (a window still being mapped may
    // match loosely once).
    bool WaitMirror(Mirror& mirror, Picture& now, std::chrono::seconds timeout = 20s, Box shown = {}) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        Box last;
        while (std::chrono::steady_clock::now() < deadline) {
            if (desktop_.Capture(now)) {
                if (shown.Empty()) {
                    mirror = Judge(before_, now);
                } else {
                    const Picture part = Crop(now, shown);
                    mirror = Judge(before_, now, &part);
                }
                const bool same = mirror.view.left == last.left && mirror.view.top == last.top &&
                                  mirror.view.right == last.right && mirror.view.bottom == last.bottom;
                if (mirror.db >= kMirrorDb && same) return true;
                last = mirror.db >= kMirrorDb ? mirror.view : Box{};
            }
            std::this_thread::sleep_for(100ms);
        }
        Save(now, (StackProgram("failed-mirror.ppm")).c_str());
        return false;
    }

    // Alt+F4 on the focused window, as a person closes it.
    int Close(ChildProcess& viewer, const Mirror& mirror) {
        desktop_.Click((mirror.view.left + mirror.view.right) / 2.0, (mirror.view.top + mirror.view.bottom) / 2.0);
        std::this_thread::sleep_for(200ms);
        desktop_.Keys({kAltL, kF4});
        Park();
        return viewer.WaitExit(15s);
    }

    MutterDesktop desktop_;
    PatternWindow pattern_;
    Picture before_;
    std::string state_;
};

TEST_F(GnomeDesktop, TheViewerMirrorsTheDesktopAndItsPointerAndAClosedWindowEndsItWithZero) {
    auto viewer = Start("WindowViewer");
    ASSERT_TRUE(Answer(true)) << "no dialog showed\n" << viewer->Errors();
    Mirror mirror;
    Picture now;
    ASSERT_TRUE(WaitMirror(mirror, now)) << "best " << mirror.db << " dB\n" << viewer->Errors();
    std::printf("mirror: %.1f dB, window %dx%d at %d,%d\n", mirror.db, mirror.view.Width(), mirror.view.Height(),
                mirror.view.left, mirror.view.top);

    // A change beside the window reaches the viewer.
    const Box change{40, int32_t(before_.height) - 200, 40 + 256, int32_t(before_.height) - 200 + 128};
    ASSERT_TRUE(change.bottom <= mirror.view.top || change.top >= mirror.view.bottom ||
                change.right <= mirror.view.left || change.left >= mirror.view.right);
    const auto changed = std::chrono::steady_clock::now();
    pattern_.Fill(change.left, change.top, uint32_t(change.Width()), uint32_t(change.Height()), 0x30C8A0);
    const double sx = double(mirror.view.Width()) / now.width;
    const double sy = double(mirror.view.Height()) / now.height;
    const Box seen{mirror.view.left + int32_t(change.left * sx) + 2, mirror.view.top + int32_t(change.top * sy) + 2,
                   mirror.view.left + int32_t(change.right * sx) - 2, mirror.view.top + int32_t(change.bottom * sy) - 2};
    bool reached = false;
    for (int i = 0; i < 100 && !reached; ++i) {
        ASSERT_TRUE(desktop_.Capture(now));
        const uint8_t* p = now.At(uint32_t((seen.left + seen.right) / 2), uint32_t((seen.top + seen.bottom) / 2));
        reached = std::abs(p[0] - 0x30) < 12 && std::abs(p[1] - 0xC8) < 12 && std::abs(p[2] - 0xA0) < 12;
    }
    EXPECT_TRUE(reached) << "the change did not reach the viewer";
    std::printf("change seen after at most %lld ms (with the time of one picture)\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - changed).count()));

    // The pointer beside the window: in the viewer, at its scaled place and
    // in its shape (black arrow, white edge), and nowhere else.
    ASSERT_TRUE(desktop_.Capture(before_));  // the desktop with the change, pointer parked
    const double px = 150;
    const double py = before_.height - 40.0;
    desktop_.MovePointer(px, py);
    bool drawn = false;
    uint32_t darkShown = 0;
    Box cursor;
    Box expected;
    for (int i = 0; i < 60 && !drawn; ++i) {
        ASSERT_TRUE(desktop_.Capture(now));
        cursor = Changed(before_, now, 40, Box{int32_t(px) - 8, int32_t(py) - 8, int32_t(px) + 64, int32_t(py) + 64});
        if (cursor.Empty()) continue;
        expected = {mirror.view.left + int32_t(cursor.left * sx), mirror.view.top + int32_t(cursor.top * sy),
                    mirror.view.left + int32_t(std::ceil(cursor.right * sx)),
                    mirror.view.top + int32_t(std::ceil(cursor.bottom * sy))};
        // Black pixels of the arrow inside the viewer, outside its nested picture.
        Box dark{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        darkShown = 0;
        for (int32_t y = mirror.view.top; y < mirror.view.bottom; ++y) {
            for (int32_t x = mirror.view.left; x < mirror.view.right; ++x) {
                if (x >= mirror.nested.left && x < mirror.nested.right && y >= mirror.nested.top &&
                    y < mirror.nested.bottom) {
                    continue;
                }
                const uint8_t* p = now.At(uint32_t(x), uint32_t(y));
                if (std::max({p[0], p[1], p[2]}) < 25) {
                    ++darkShown;
                    dark = {std::min(dark.left, x), std::min(dark.top, y), std::max(dark.right, x + 1),
                            std::max(dark.bottom, y + 1)};
                }
            }
        }
        drawn = dark.left != INT32_MAX && dark.left >= expected.left - 2 && dark.right <= expected.right + 2 &&
                dark.top >= expected.top - 2 && dark.bottom <= expected.bottom + 2;
    }
    EXPECT_TRUE(drawn) << "no pointer at " << expected.left << "," << expected.top << " - " << expected.right << ","
                       << expected.bottom << " for the desktop's at " << cursor.left << "," << cursor.top;
    if (drawn) {
        // Its shape: as much of it black as of the desktop's pointer, scaled.
        uint32_t darkDesktop = 0;
        for (int32_t y = cursor.top; y < cursor.bottom; ++y) {
            for (int32_t x = cursor.left; x < cursor.right; ++x) {
                const uint8_t* p = now.At(uint32_t(x), uint32_t(y));
                if (std::max({p[0], p[1], p[2]}) < 25) ++darkDesktop;
            }
        }
        const double scaled = darkDesktop * sx * sy;
        EXPECT_GT(darkShown, scaled * 0.4) << darkDesktop << " dark pixels on the desktop";
        EXPECT_LT(darkShown, scaled * 2.5 + 4) << darkDesktop << " dark pixels on the desktop";
    }
    if (!drawn) Save(now, StackProgram("failed-pointer.ppm").c_str());
    Park();

    EXPECT_EQ(Close(*viewer, mirror), 0) << viewer->Errors();
}

TEST_F(GnomeDesktop, TheRememberedChoiceMirrorsTheNextStartWithoutADialog) {
    Mirror mirror;
    Picture now;
    {
        auto viewer = Start("WindowViewer");
        ASSERT_TRUE(Answer(true)) << viewer->Errors();
        ASSERT_TRUE(WaitMirror(mirror, now)) << viewer->Errors();
        ASSERT_EQ(Close(*viewer, mirror), 0) << viewer->Errors();
    }
    struct stat token {};
    ASSERT_EQ(stat((state_ + "/velmar-skyrift/screencast-restore-token").c_str(), &token), 0);
    std::this_thread::sleep_for(500ms);
    auto viewer = Start("WindowViewer");
    const auto started = std::chrono::steady_clock::now();
    bool dialog = false;
    bool mirrored = false;
    while (!mirrored && std::chrono::steady_clock::now() - started < 10s) {
        ASSERT_TRUE(desktop_.Capture(now));
        Box box;
        dialog = dialog || FindDialog(now, box);
        mirror = Judge(before_, now);
        mirrored = mirror.db >= kMirrorDb;
    }
    EXPECT_FALSE(dialog);
    ASSERT_TRUE(mirrored) << viewer->Errors();
    std::printf("mirrored %lld ms after the start\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                        .count()));
    EXPECT_EQ(Close(*viewer, mirror), 0) << viewer->Errors();
}

TEST_F(GnomeDesktop, ACancelledDialogGivesTheBoxAndExitZero) {
    auto viewer = Start("WindowViewer");
    ASSERT_TRUE(Answer(false)) << viewer->Errors();
    // The box says why; a person reads it and presses its OK, in its
    // bottom-right corner.
    Picture now;
    Box box;
    bool shown = false;
    for (int i = 0; i < 100 && !shown && viewer->Running(); ++i) {
        ASSERT_TRUE(desktop_.Capture(now));
        shown = FindDialog(now, box);
    }
    EXPECT_TRUE(shown || viewer->Errors().find("cancelled") != std::string::npos) << viewer->Errors();
    if (shown) {
        std::this_thread::sleep_for(300ms);
        desktop_.Click(box.right - 50.0, box.bottom - 24.0);
    }
    EXPECT_EQ(viewer->WaitExit(15s), 0) << viewer->Errors();
}

// The form viewer's window on mutter's XWayland (client pixels are desktop
// pixels here: one monitor at scale 1), found by its caption.
bool FindForm(Box& client) {
    std::vector<uint8_t> out;
    if (!RunCapturing({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Velmar Skyrift$"}, out, 15s)) {
        return false;
    }
    const std::string id(out.begin(), std::find(out.begin(), out.end(), '\n'));
    // Where the client area is on the root, past the window manager's frame.
    if (!RunCapturing({"xwininfo", "-id", id}, out, 5s)) return false;
    const std::string text(out.begin(), out.end());
    auto value = [&text](const char* key) {
        const size_t at = text.find(key);
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + std::strlen(key));
    };
    const int32_t x = value("Absolute upper-left X:");
    const int32_t y = value("Absolute upper-left Y:");
    client = {x, y, x + value("Width:"), y + value("Height:")};
    return x >= 0 && y >= 0 && client.Width() > 0;
}

TEST_F(GnomeDesktop, TheFormViewerShowsTheDesktopAfterStart) {
    if (access(StackProgram("FormViewer").c_str(), X_OK) != 0) GTEST_SKIP() << "no FormViewer in this build";
    auto viewer = Start("FormViewer");
    // The portal asks as the program starts; its form comes after.
    ASSERT_TRUE(Answer(true)) << viewer->Errors();
    Box form;
    ASSERT_TRUE(FindForm(form)) << viewer->Errors();
    std::this_thread::sleep_for(500ms);
    // Start (664, 266, 161 x 48) and the viewer panel (16, 27, 500 x 284),
    // both kept at their distances as laid out at 854 x 322.
    const int32_t right = form.right - 854;
    const int32_t bottom = form.bottom - 322;
    // The first click may only bring the form to the front.
    desktop_.Click(right + 664 + 80, form.top + 266 + 24);
    std::this_thread::sleep_for(300ms);
    desktop_.Click(right + 664 + 80, form.top + 266 + 24);
    Park();
    const Box panel{form.left + 16, form.top + 27, right + 516, bottom + 311};
    const double sx = double(panel.Width()) / before_.width;
    const double sy = double(panel.Height()) / before_.height;
    const Box nested{panel.left + int32_t(form.left * sx) - 1, panel.top + int32_t(form.top * sy) - 1,
                     panel.left + int32_t(form.right * sx) + 2, panel.top + int32_t(form.bottom * sy) + 2};
    Picture now;
    double db = 0;
    for (int i = 0; i < 100 && db < kMirrorDb; ++i) {
        if (desktop_.Capture(now)) db = MirrorPsnr(now, panel, now, nested);
    }
    if (db < kMirrorDb) Save(now, StackProgram("failed-form.ppm").c_str());
    EXPECT_GE(db, kMirrorDb) << viewer->Errors();
    std::printf("form viewer: %.1f dB\n", db);
    desktop_.Click(form.left + 100, form.top + 5);
    desktop_.Keys({kAltL, kF4});
    EXPECT_EQ(viewer->WaitExit(15s), 0) << viewer->Errors();
}

// Two monitors side by side: all of them composed as they are laid out,
// then one of them alone; turning it, and then moving it below the first,
// rebuilds the viewer with the new layout. (Mutter's virtual monitors have
// one mode each: a new mode cannot be chosen.)
TEST_F(GnomeDesktop, TwoMonitorsAllOutputsThenOneThenATurnedOne) {
    ASSERT_EQ(desktop_.Monitors().size(), 2u);
    Mirror mirror;
    Picture now;
    {
        auto viewer = Start("WindowViewer");
        ASSERT_TRUE(Answer(true, 2)) << viewer->Errors();
        ASSERT_TRUE(WaitMirror(mirror, now)) << "best " << mirror.db << " dB\n" << viewer->Errors();
        std::printf("all outputs: %.1f dB\n", mirror.db);
        ASSERT_EQ(Close(*viewer, mirror), 0) << viewer->Errors();
    }
    auto viewer = Start("WindowViewer", {"/output", "1"});
    const Monitor second = desktop_.Monitors()[1];
    const Box secondBox{second.x, second.y, second.x + int32_t(second.width), second.y + int32_t(second.height)};
    ASSERT_TRUE(WaitMirror(mirror, now, 20s, secondBox)) << "best " << mirror.db << " dB\n" << viewer->Errors();
    std::printf("output 1: %.1f dB\n", mirror.db);

    // Turned a quarter: its stream changes its size and the viewer starts over.
    std::vector<Monitor> layout = desktop_.Monitors();
    layout[1].transform = 1;
    std::string failure;
    ASSERT_TRUE(desktop_.Arrange(layout, failure)) << failure;
    const Monitor turned = desktop_.Monitors()[1];
    ASSERT_EQ(turned.width, second.height);
    const Box turnedBox{turned.x, turned.y, turned.x + int32_t(turned.width), turned.y + int32_t(turned.height)};
    // The viewer's window keeps its place; the pointer is parked again.
    Park();
    bool rebuilt = false;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!rebuilt && std::chrono::steady_clock::now() < deadline) {
        if (!desktop_.Capture(now)) continue;
        const Picture part = Crop(now, turnedBox);
        const double db = MirrorPsnr(now, mirror.view, part);
        rebuilt = db >= kMirrorDb;
        if (rebuilt) std::printf("turned output 1: %.1f dB\n", db);
    }
    if (!rebuilt) Save(now, StackProgram("failed-turned.ppm").c_str());
    EXPECT_TRUE(rebuilt) << viewer->Errors();
    EXPECT_EQ(Close(*viewer, mirror), 0) << viewer->Errors();

    // All outputs again; the turned monitor moved below the first: the
    // viewer's window (on the first, which stays) shows the new arrangement.
    auto all = Start("WindowViewer");
    const Box window = mirror.view;
    auto composed = [&](const Picture& picture) {
        const double sx = double(window.Width()) / picture.width;
        const double sy = double(window.Height()) / picture.height;
        const Box nested{window.left + int32_t(window.left * sx) - 1, window.top + int32_t(window.top * sy) - 1,
                         window.left + int32_t(window.right * sx) + 2, window.top + int32_t(window.bottom * sy) + 2};
        return MirrorPsnr(picture, window, picture, nested);
    };
    double db = 0;
    for (int i = 0; i < 100 && db < kMirrorDb; ++i) {
        if (desktop_.Capture(now)) db = composed(now);
    }
    ASSERT_GE(db, kMirrorDb) << all->Errors();
    layout = desktop_.Monitors();
    layout[1].x = 0;
    layout[1].y = int32_t(layout[0].height);
    ASSERT_TRUE(desktop_.Arrange(layout, failure)) << failure;
    Park();
    db = 0;
    for (int i = 0; i < 100 && db < kMirrorDb; ++i) {
        if (desktop_.Capture(now) && now.height > before_.height) db = composed(now);
    }
    if (db < kMirrorDb) Save(now, StackProgram("failed-moved.ppm").c_str());
    EXPECT_GE(db, kMirrorDb) << all->Errors();
    std::printf("moved monitor, all outputs: %.1f dB\n", db);
    EXPECT_EQ(Close(*all, mirror), 0) << all->Errors();
}

}  // namespace
