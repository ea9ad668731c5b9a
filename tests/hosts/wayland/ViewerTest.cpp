// The WindowViewer program on a private headless sway (and on a compositor
// without screen copy): its window, read back with grim, shows the desktop
// stretched over it, follows layout changes, and closing it exits 0.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SwayDesktop.h"
#include "ViewerProcess.h"

namespace waylandtest {
namespace {

using x11e2e::MatchStretched;
using x11e2e::StretchMatch;
using x11e2e::ViewerProcess;

constexpr char kViewerCriteria[] = "[title=\"^Velmar Skyrift\"]";

// Four quadrants of different colours: a picture that is wrong when turned or mirrored.
std::vector<uint8_t> QuadrantImage(uint32_t width, uint32_t height) {
    static constexpr uint32_t colours[4] = {0xE02020, 0x20E020, 0x2020E0, 0xE0E020};
    return PatternImage(width, height, [&](uint32_t x, uint32_t y) {
        return colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
    });
}

class ViewerOnSway : public SwayDesktop {
protected:
    void TearDown() override {
        if (viewer_ && viewer_->Running()) ADD_FAILURE() << "the viewer still runs:\n" << viewer_->Output();
    }

    // Starts the viewer and puts its window at `area` (the size asks for a configure).
    bool StartViewer(const std::vector<std::string>& arguments, const Area& area) {
        viewer_ = std::make_unique<ViewerProcess>(compositor_->ClientEnvironment(), arguments);
        if (!viewer_->Started()) return false;
        viewerArea_ = area;
        return compositor_->CommandWhenReady(std::string(kViewerCriteria) + " resize set " +
                                                 std::to_string(area.Width()) + " " + std::to_string(area.Height()) +
                                                 ", move absolute position " + std::to_string(area.left) + " " +
                                                 std::to_string(area.top),
                                             kDeadline);
    }

    // Polls until the viewer's window shows `source` of the desktop stretched
    // over it; both are read in one grab, nested picture included.
    bool ShowsStretched(const Area& source) {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        StretchMatch last;
        do {
            if (auto desktop = compositor_->Grab()) {
                if (auto shown = Crop(*desktop, viewerArea_)) {
                    last = MatchStretched(*desktop, source, *shown, {}, true);
                    if (last.Matches()) return true;
                }
            }
            Pause();
        } while (std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << "not shown stretched: " << last.firstMismatch << "\n" << viewer_->Output();
        return false;
    }

    int CloseViewer() {
        if (!Command(std::string(kViewerCriteria) + " kill")) return -1;
        return viewer_->WaitForExit(kDeadline).value_or(-1);
    }

    static std::optional<PixelImage> Crop(const PixelImage& image, const Area& area) {
        if (area.left < 0 || area.top < 0 || uint32_t(area.right) > image.width || uint32_t(area.bottom) > image.height) {
            return std::nullopt;
        }
        PixelImage part;
        part.width = static_cast<uint32_t>(area.Width());
        part.height = static_cast<uint32_t>(area.Height());
        part.pixels.reserve(size_t{part.width} * part.height);
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const uint32_t* row = &image.pixels[size_t(y) * image.width + size_t(area.left)];
            part.pixels.insert(part.pixels.end(), row, row + area.Width());
        }
        return part;
    }

    std::unique_ptr<ViewerProcess> viewer_;
    Area viewerArea_;
};

struct MirrorCase {
    const char* name;
    std::vector<std::string> arguments;
    Area window;
    Area shown;
};

void PrintTo(const MirrorCase& c, std::ostream* out) { *out << c.name; }

class Mirror : public ViewerOnSway, public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(Mirror, ShowsTheDesktopStretchedWithClientWindowsInPlace) {
    const MirrorCase& c = GetParam();
    auto painted = PaintWindow(Area{1200, 300, 1500, 500}, QuadrantImage(300, 200), "Skyrift quadrants");
    ASSERT_NE(painted, nullptr);
    ASSERT_TRUE(StartViewer(c.arguments, c.window));
    EXPECT_TRUE(ShowsStretched(c.shown));
    EXPECT_EQ(CloseViewer(), 0) << viewer_->Output();
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, Mirror,
    ::testing::Values(MirrorCase{"AllOutputs", {}, Area{1100, 50, 1740, 290}, kDesktop},
                      // The output the window is not on.
                      MirrorCase{"OutputOne", {"/output", "1"}, Area{100, 100, 612, 484}, kRightOutput},
                      // The window's own output, which the viewer sees itself on.
                      MirrorCase{"OutputZero", {"-OUTPUT", "0"}, Area{100, 100, 612, 484}, kLeftOutput}),
    [](const ::testing::TestParamInfo<MirrorCase>& info) { return std::string(info.param.name); });

using ViewerLayout = ViewerOnSway;

struct TurnCase {
    const char* transform;  // as sway names it
    Area output;            // the turned output on the desktop
};

void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.transform; }

class TurnedOutput : public ViewerOnSway, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnedOutput, IsShownTheRightWayUp) {
    ASSERT_TRUE(Command(std::string("output HEADLESS-2 transform ") + GetParam().transform));
    auto painted = PaintWindow(Area{1100, 100, 1500, 700}, QuadrantImage(400, 600), "Skyrift quadrants");
    ASSERT_NE(painted, nullptr);
    const Area& output = GetParam().output;
    ASSERT_TRUE(StartViewer({"/output", "1"}, Area{100, 100, 100 + output.Width() / 2, 100 + output.Height() / 2}));
    EXPECT_TRUE(ShowsStretched(output));
    EXPECT_EQ(CloseViewer(), 0) << viewer_->Output();
}

INSTANTIATE_TEST_SUITE_P(Transforms, TurnedOutput,
                         ::testing::Values(TurnCase{"90", Area{1024, 0, 1792, 1024}},
                                           TurnCase{"180", kRightOutput},
                                           TurnCase{"270", Area{1024, 0, 1792, 1024}},
                                           TurnCase{"flipped", kRightOutput},
                                           TurnCase{"flipped-90", Area{1024, 0, 1792, 1024}},
                                           TurnCase{"flipped-270", Area{1024, 0, 1792, 1024}}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) {
                             std::string name = info.param.transform;
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return "Transform" + name;
                         });

TEST_F(ViewerLayout, AnOutputAddedAndReModedMidRunRebuildsTheMirror) {
    ASSERT_TRUE(StartViewer({}, Area{100, 100, 612, 292}));
    ASSERT_TRUE(ShowsStretched(kDesktop));
    ASSERT_TRUE(Command("create_output"));
    ASSERT_TRUE(Command("output HEADLESS-3 mode 1024x768 pos 2048 0 bg #2040e0 solid_color"));
    ASSERT_TRUE(WaitForColour(Area{2048, 0, 3072, 768}, 0x2040E0));
    EXPECT_TRUE(ShowsStretched(Area{0, 0, 3072, 768}));
    ASSERT_TRUE(Command("output HEADLESS-3 mode 800x600"));
    ASSERT_TRUE(WaitForColour(Area{2048, 0, 2848, 600}, 0x2040E0));
    EXPECT_TRUE(ShowsStretched(Area{0, 0, 2848, 768}));
    EXPECT_EQ(CloseViewer(), 0) << viewer_->Output();
}

// The form on XWayland, its capture from the compositor: Start, and the
// panel shows the whole desktop.
class FormViewerOnSway : public ViewerOnSway {
protected:
    void SetUp() override {
        compositor_ = std::make_unique<HeadlessCompositor>(HeadlessCompositor::Kind::Sway, true);
        if (!compositor_->Running()) GTEST_SKIP() << compositor_->Problem();
        if (!ProgramOnPath("xdotool") || !ProgramOnPath("xhost")) GTEST_SKIP() << "no xdotool or xhost";
        display_ = compositor_->XDisplay(kDeadline);
        if (display_.empty()) GTEST_SKIP() << "XWayland did not start";
        ASSERT_TRUE(Command("output HEADLESS-1 mode 1024x768 pos 0 0 bg #c03030 solid_color"));
        ASSERT_TRUE(Command("create_output"));
        ASSERT_TRUE(Command("output HEADLESS-2 mode 1024x768 pos 1024 0 bg #808080 solid_color"));
        ASSERT_TRUE(Command("seat seat0 cursor set 1020 764"));
        ASSERT_TRUE(WaitForColour(kRightOutput, kRightColour));
    }

    std::string display_;
};

TEST_F(FormViewerOnSway, ShowsTheWaylandDesktopInItsPanel) {
    ViewerProcess::Environment environment = compositor_->ClientEnvironment();
    environment.emplace_back("DISPLAY", display_);
    environment.emplace_back("QT_QPA_PLATFORM", std::nullopt);
    viewer_ = std::make_unique<ViewerProcess>(environment, std::vector<std::string>{}, ViewerProcess::kFormViewerPath);
    ASSERT_TRUE(viewer_->Started());
    // The form floats at its own size, 854 x 322; its panel at (16, 27), 500 x 284.
    const Area form{1100, 100, 1100 + 854, 100 + 322};
    ASSERT_TRUE(compositor_->CommandWhenReady(std::string(kViewerCriteria) + " move absolute position " +
                                                  std::to_string(form.left) + " " + std::to_string(form.top),
                                              kDeadline))
        << viewer_->Output();
    // Start, clicked through XWayland.
    EnvironmentChanges x = compositor_->ClientEnvironment();
    x.emplace_back("DISPLAY", display_);
    std::string window;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (window.empty() && std::chrono::steady_clock::now() < deadline) {
        RunProgram({"xdotool", "search", "--name", "^Velmar Skyrift$"}, x, &window);
        if (window.empty()) Pause();
    }
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty()) << viewer_->Output();
    ASSERT_EQ(RunProgram({"xdotool", "mousemove", "--window", window, "744", "290", "click", "1"}, x), 0);
    viewerArea_ = Area{form.left + 16, form.top + 27, form.left + 16 + 500, form.top + 27 + 284};
    EXPECT_TRUE(ShowsStretched(kDesktop));
    EXPECT_EQ(CloseViewer(), 0) << viewer_->Output();
}

TEST(ViewerWithoutScreenCopy, SaysSoAndExitsZero) {
    HeadlessCompositor weston(HeadlessCompositor::Kind::Weston);
    if (!weston.Running()) GTEST_SKIP() << weston.Problem();
    ViewerProcess viewer(weston.ClientEnvironment(), {});
    ASSERT_TRUE(viewer.Started());
    EXPECT_EQ(viewer.WaitForExit(std::chrono::seconds(20)), 0) << viewer.Output();
    // No X server here: the box's text goes to standard error.
    EXPECT_NE(viewer.Output().find("screen-copy protocol"), std::string::npos) << viewer.Output();
}

}  // namespace
}  // namespace waylandtest
