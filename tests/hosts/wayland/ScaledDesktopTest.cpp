// A laptop-like desktop on a private headless sway: a 2560 x 1440 panel at
// scale 2 at (0, 0) and a 1920 x 1080 monitor at scale 1 right of it, at
// logical (1280, 0). The host composes it at the panel's density, as grim's
// whole-desktop screenshot does; the viewer's picture is compared with that
// screenshot, and its own window draws at the scale of the output it is on.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RecordingWindowSink.h"
#include "SwayDesktop.h"
#include "ViewerProcess.h"
#include "VirtualPointer.h"
#include "hosts/wayland/WaylandHost.h"

namespace waylandtest {
namespace {

using platform::HostOutputDesc;
using platform::PixelBlock;
using x11e2e::StretchedPsnr;
using x11e2e::ViewerProcess;

constexpr char kViewerCriteria[] = "[title=\"^Velmar Skyrift\"]";
// The composed desktop, in the panel's pixels (what grim gives).
constexpr Area kComposed{0, 0, 6400, 2160};
constexpr Area kPanel{0, 0, 2560, 1440};
// The layout in logical units, where the pointer moves.
constexpr uint32_t kLogicalWidth = 3200;
constexpr uint32_t kLogicalHeight = 1080;
// A mirror this close to the screenshot shows the layout; a panel drawn over
// its neighbour (every pixel at its logical place) scores about 12 dB.
constexpr double kFaithfulPsnr = 30.0;

void ExpectRect(const RECT& got, const RECT& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
}

// Bands of colour: a picture that is wrong when squeezed or misplaced.
std::vector<uint8_t> BandImage(uint32_t width, uint32_t height) {
    static constexpr uint32_t colours[4] = {0xE02020, 0x20E020, 0x2020E0, 0xE0E020};
    return PatternImage(width, height,
                        [&](uint32_t x, uint32_t y) { return colours[(x * 4 / width + y * 2 / height) % 4]; });
}

class ScaledDesktop : public SwayDesktop {
protected:
    void SetUp() override {
        compositor_ = std::make_unique<HeadlessCompositor>();
        if (!compositor_->Running()) GTEST_SKIP() << compositor_->Problem();
        ASSERT_TRUE(Command("output HEADLESS-1 mode 2560x1440 scale 2 pos 0 0 bg #c03030 solid_color"));
        ASSERT_TRUE(Command("create_output"));
        ASSERT_TRUE(Command("output HEADLESS-2 mode 1920x1080 scale 1 pos 1280 0 bg #808080 solid_color"));
        // The pointer parked where no test looks: the compositor draws it into every frame.
        ASSERT_TRUE(Command("seat seat0 cursor set 3190 1070"));
        ASSERT_TRUE(WaitForColour(Area{0, 0, 1270, 710}, kLeftColour));
        ASSERT_TRUE(WaitForColour(Area{1290, 0, 3000, 1000}, kRightColour));
    }

    void TearDown() override {
        if (viewer_ && viewer_->Running()) ADD_FAILURE() << "the viewer still runs:\n" << Tail(viewer_->Output());
    }

    // The last lines of a long output.
    static std::string Tail(const std::string& text) {
        return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
    }

    // Waits until the host lists `count` outputs whose second starts at `left`.
    std::vector<HostOutputDesc> OutputsOnceSettled(platform::wayland::WaylandHost& host, size_t count,
                                                   LONG secondLeft) {
        std::vector<HostOutputDesc> outputs;
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        do {
            outputs = host.Outputs().Enumerate();
            if (outputs.size() == count && outputs[1].desktop.left == secondLeft) break;
            Pause();
        } while (std::chrono::steady_clock::now() < deadline);
        return outputs;
    }

    // Starts the viewer and puts its window at `area` (logical units).
    bool StartViewer(const std::vector<std::string>& arguments, const Area& area, bool protocolLog = false) {
        EnvironmentChanges environment = compositor_->ClientEnvironment();
        if (protocolLog) environment.emplace_back("WAYLAND_DEBUG", "client");
        viewer_ = std::make_unique<ViewerProcess>(environment, arguments);
        if (!viewer_->Started()) return false;
        return compositor_->CommandWhenReady(std::string(kViewerCriteria) + " resize set " +
                                                 std::to_string(area.Width()) + " " + std::to_string(area.Height()) +
                                                 ", move absolute position " + std::to_string(area.left) + " " +
                                                 std::to_string(area.top),
                                             kDeadline);
    }

    // Polls until the viewer's window (`window`, in the screenshot's pixels)
    // shows `source` of the screenshot stretched over it, nested picture
    // included; the best figure seen.
    double MirrorPsnr(const Area& source, const Area& window) {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        double best = 0;
        do {
            if (auto desktop = compositor_->Grab()) {
                if (desktop->width != uint32_t(kComposed.Width()) || desktop->height != uint32_t(kComposed.Height())) {
                    ADD_FAILURE() << "grim gave " << desktop->width << " x " << desktop->height;
                    return 0;
                }
                if (auto shown = Crop(*desktop, window)) {
                    best = std::max(best, StretchedPsnr(*desktop, source, *shown, {}));
                    if (best >= kFaithfulPsnr) return best;
                }
            }
            Pause();
        } while (std::chrono::steady_clock::now() < deadline);
        return best;
    }

    static std::optional<PixelImage> Crop(const PixelImage& image, const Area& area) {
        if (area.left < 0 || area.top < 0 || uint32_t(area.right) > image.width || uint32_t(area.bottom) > image.height) {
            return std::nullopt;
        }
        PixelImage part;
        part.width = static_cast<uint32_t>(area.Width());
        part.height = static_cast<uint32_t>(area.Height());
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const uint32_t* row = &image.pixels[size_t(y) * image.width + size_t(area.left)];
            part.pixels.insert(part.pixels.end(), row, row + area.Width());
        }
        return part;
    }

    int CloseViewer() {
        if (!Command(std::string(kViewerCriteria) + " kill")) return -1;
        return viewer_->WaitForExit(kDeadline).value_or(-1);
    }

    std::unique_ptr<ViewerProcess> viewer_;
};

TEST_F(ScaledDesktop, OutputsOfEveryScaleKeepTheirPlacesAtThePanelsDensity) {
    auto host = platform::wayland::WaylandHost::Open(compositor_->Socket());
    ASSERT_NE(host, nullptr);
    struct Step {
        const char* command;  // none: the layout of the set-up
        RECT first;
        DXGI_MODE_ROTATION firstRotation;
        RECT second;
    };
    const Step steps[] = {
        {nullptr, {0, 0, 2560, 1440}, DXGI_MODE_ROTATION_IDENTITY, {2560, 0, 6400, 2160}},
        // 1.5 is told only by xdg-output's size: 1706 x 960 units.
        {"output HEADLESS-1 scale 1.5, output HEADLESS-2 pos 1706 0", {0, 0, 2560, 1440},
         DXGI_MODE_ROTATION_IDENTITY, {2560, 0, 5441, 1620}},
        // sway's clockwise 90 is wl_output's 270; turned, the panel is 720 units wide.
        {"output HEADLESS-1 scale 2 transform 90, output HEADLESS-2 pos 720 0", {0, 0, 1440, 2560},
         DXGI_MODE_ROTATION_ROTATE270, {1440, 0, 5280, 2160}},
        // The scaled output on the right.
        {"output HEADLESS-1 transform normal pos 1920 0, output HEADLESS-2 pos 0 0", {0, 0, 3840, 2160},
         DXGI_MODE_ROTATION_IDENTITY, {3840, 0, 6400, 1440}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command != nullptr ? step.command : "set-up");
        if (step.command != nullptr) {
            ASSERT_TRUE(Command(step.command));
        }
        const std::vector<HostOutputDesc> outputs = OutputsOnceSettled(*host, 2, step.second.left);
        ASSERT_EQ(outputs.size(), 2u);
        ExpectRect(outputs[0].desktop, step.first);
        EXPECT_EQ(outputs[0].rotation, step.firstRotation);
        ExpectRect(outputs[1].desktop, step.second);
    }
}

TEST_F(ScaledDesktop, TheMonitorsFramesAreMagnifiedToItsPlaceAndThePanelKeepsItsPixels) {
    auto host = platform::wayland::WaylandHost::Open(compositor_->Socket());
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->Outputs().Enumerate().size(), 2u);
    const uint32_t expected[2][2] = {{2560, 1440}, {3840, 2160}};
    for (uint32_t index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        std::unique_ptr<platform::IHostDuplication> duplication;
        ASSERT_EQ(host->Outputs().OpenDuplication(index, host->Outputs().LayoutGeneration(), duplication), S_OK);
        uint32_t width = 0;
        uint32_t height = 0;
        duplication->GetFrameSize(width, height);
        EXPECT_EQ(width, expected[index][0]);
        EXPECT_EQ(height, expected[index][1]);
        std::vector<uint8_t> frame(size_t{width} * height * 4, 0);
        platform::HostFrame data;
        HRESULT hr = DXGI_ERROR_WAIT_TIMEOUT;
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (hr == DXGI_ERROR_WAIT_TIMEOUT && std::chrono::steady_clock::now() < deadline) {
            hr = duplication->AcquireNextFrame(200, PixelBlock{frame.data(), width * 4, width, height}, data);
        }
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(data.dirty.size(), 1u);
        EXPECT_EQ(data.dirty[0].right, LONG(width));
        EXPECT_EQ(data.dirty[0].bottom, LONG(height));
        const uint32_t colour = index == 0 ? kLeftColour : kRightColour;
        for (uint32_t y = 0; y < height - 200; y += 97) {
            for (uint32_t x = 0; x < width - 200; x += 89) {
                const uint8_t* pixel = &frame[(size_t{y} * width + x) * 4];
                ASSERT_EQ(uint32_t{pixel[2]} << 16 | uint32_t{pixel[1]} << 8 | pixel[0], colour) << x << "," << y;
            }
        }
        duplication->ReleaseFrame();
    }
}

// Our own window follows the output it is on: twice the pixels on the
// panel, its own on the monitor, a resize between them and no other change;
// the pointer entering it gets an arrow.
TEST_F(ScaledDesktop, AWindowDrawsAtTheScaleOfItsOutputAndSetsTheArrow) {
    auto window = PaintWindow(Area{100, 100, 500, 350}, BandImage(400, 250), "Skyrift scaled");
    ASSERT_NE(window, nullptr);
    test_support::RecordingWindowSink sink;
    window->SetSink(&sink);
    const auto settles = [&](uint32_t scale120, uint32_t width, uint32_t height) {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        uint32_t w = 0;
        uint32_t h = 0;
        do {
            window->Pump();
            // Presenting takes in a new scale as well.
            const std::vector<uint8_t> image = BandImage(400, 250);
            window->Present(platform::ConstPixelBlock{image.data(), 400 * 4, 400, 250});
            window->GetClientSize(w, h);
            if (window->Scale120() == scale120 && w == width && h == height && !sink.sizes.empty() &&
                sink.sizes.back() == std::make_pair(width, height)) {
                return true;
            }
            Pause();
        } while (std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << "scale " << window->Scale120() << ", client " << w << " x " << h;
        return false;
    };
    EXPECT_TRUE(settles(240, 800, 500));
    // The window keeps its size on the desktop: 400 x 250 units, as grim shows.
    EXPECT_TRUE(WaitForColour(Area{102, 102, 148, 148}, 0xE02020));

    ASSERT_TRUE(Command("[title=\"^Skyrift scaled$\"] move absolute position 1500 100"));
    EXPECT_TRUE(settles(120, 400, 250));
    // The output re-scaled under the window: no surface event says so.
    ASSERT_TRUE(Command("output HEADLESS-2 scale 3"));
    EXPECT_TRUE(settles(360, 1200, 750));
    ASSERT_TRUE(Command("output HEADLESS-2 scale 1"));
    EXPECT_TRUE(settles(120, 400, 250));

    auto pointer = VirtualPointer::Create(compositor_->Socket());
    ASSERT_NE(pointer, nullptr);
    pointer->MoveTo(1600, 200, kLogicalWidth, kLogicalHeight);
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (window->CursorSetCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        window->Pump();
        Pause();
    }
    EXPECT_GT(window->CursorSetCount(), 0u) << "no arrow set when the pointer entered";
}

struct MirrorCase {
    const char* name;
    std::vector<std::string> arguments;
    Area window;  // logical units
    Area shown;   // of the screenshot
    uint32_t bufferScale;  // of the viewer's window on its output
};

void PrintTo(const MirrorCase& c, std::ostream* out) { *out << c.name; }

class ScaledMirror : public ScaledDesktop, public ::testing::WithParamInterface<MirrorCase> {};

// The end-to-end check: the viewer's picture against grim's whole-desktop
// screenshot, with windows on both outputs, and the viewer's own window
// presenting at the scale of its output (its protocol log says so).
TEST_P(ScaledMirror, MatchesTheCompositorsOwnScreenshot) {
    const MirrorCase& c = GetParam();
    auto onPanel = PaintWindow(Area{100, 400, 500, 650}, BandImage(400, 250), "Skyrift panel bands");
    ASSERT_NE(onPanel, nullptr);
    auto onMonitor = PaintWindow(Area{1700, 600, 2300, 1000}, BandImage(600, 400), "Skyrift monitor bands");
    ASSERT_NE(onMonitor, nullptr);
    // The headless seat has no pointer of its own.
    auto pointer = VirtualPointer::Create(compositor_->Socket());
    ASSERT_NE(pointer, nullptr);
    pointer->MoveTo(3190, 1070, kLogicalWidth, kLogicalHeight);
    ASSERT_TRUE(StartViewer(c.arguments, c.window, true));
    // A scale-1 window is magnified by the compositor into the screenshot.
    const Area inShot{c.window.left * 2, c.window.top * 2, c.window.right * 2, c.window.bottom * 2};
    const double psnr = MirrorPsnr(c.shown, inShot);
    EXPECT_GE(psnr, kFaithfulPsnr) << Tail(viewer_->Output());
    RecordProperty("psnr_db", std::to_string(psnr));
    std::printf("%s: %.1f dB against the screenshot\n", c.name, psnr);

    // The pointer over the viewer: its window sets the arrow.
    pointer->MoveTo(static_cast<uint32_t>(c.window.left + 20), static_cast<uint32_t>(c.window.top + 20), kLogicalWidth,
                    kLogicalHeight);
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (viewer_->Output().find(".set_cursor(") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        Pause();
    }
    const std::string log = viewer_->Output();
    EXPECT_NE(log.find("wl_pointer@"), std::string::npos) << "no pointer enter seen";
    EXPECT_NE(log.find(".set_cursor("), std::string::npos) << "no cursor set on enter";
    const std::string scale = ".set_buffer_scale(" + std::to_string(c.bufferScale) + ")";
    if (c.bufferScale > 1) {
        EXPECT_NE(log.find(scale), std::string::npos) << "the window never drew at scale " << c.bufferScale;
        // Its buffers have the output's pixels: twice its logical width.
        EXPECT_NE(log.find(", " + std::to_string(c.window.Width() * 2) + ", " + std::to_string(c.window.Height() * 2) +
                           ", " + std::to_string(c.window.Width() * 8) + ", "),
                  std::string::npos)
            << "no buffer of the output's pixels";
    } else {
        EXPECT_EQ(log.find(".set_buffer_scale(2)"), std::string::npos) << "drawn at 2 on a scale-1 output";
    }
    EXPECT_EQ(CloseViewer(), 0) << Tail(viewer_->Output());
}

INSTANTIATE_TEST_SUITE_P(
    Layout, ScaledMirror,
    ::testing::Values(
        // The window on the monitor: scale 1.
        MirrorCase{"AllOutputsFromTheMonitor", {}, Area{1400, 100, 2040, 316}, kComposed, 1},
        // The window on the panel: scale 2, the panel seeing itself.
        MirrorCase{"AllOutputsFromThePanel", {}, Area{100, 60, 740, 276}, kComposed, 2},
        // The panel alone keeps all of its pixels.
        MirrorCase{"ThePanelAlone", {"/output", "0"}, Area{1400, 100, 2040, 460}, kPanel, 1}),
    [](const ::testing::TestParamInfo<MirrorCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace waylandtest
