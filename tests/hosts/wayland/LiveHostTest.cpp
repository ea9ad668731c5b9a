// The Wayland host on a private headless sway: outputs and their changes,
// duplication frames against what grim reads, and our own windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ScopedVariable.h"
#include "SwayDesktop.h"
#include "RecordingWindowSink.h"
#include "RectText.h"
#include "hosts/HostChoice.h"
#include "hosts/wayland/WaylandHost.h"
#include "hosts/wayland/WaylandWindow.h"

namespace waylandtest {
namespace {

using platform::HostFrame;
using platform::PixelBlock;
using platform::HostOutputDesc;
using platform::IHostDuplication;
using platform::wayland::WaylandHost;

constexpr uint32_t kPaintColour = 0x2040E0;

// The smallest rectangle holding every pixel of `colour`.
RECT BoundsOf(const std::vector<uint8_t>& frame, uint32_t width, uint32_t height, uint32_t colour) {
    RECT bounds{LONG(width), LONG(height), 0, 0};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* pixel = &frame[(size_t{y} * width + x) * 4];
            if ((uint32_t{pixel[2]} << 16 | uint32_t{pixel[1]} << 8 | pixel[0]) != colour) continue;
            bounds = RECT{std::min<LONG>(bounds.left, x), std::min<LONG>(bounds.top, y),
                          std::max<LONG>(bounds.right, x + 1), std::max<LONG>(bounds.bottom, y + 1)};
        }
    }
    return bounds;
}

std::string RectsText(const std::vector<RECT>& rects) {
    std::string text;
    for (const RECT& rect : rects) text += duplication_tests::RectText(rect);
    return text;
}

uint32_t FramePixel(const std::vector<uint8_t>& frame, uint32_t width, uint32_t x, uint32_t y) {
    const uint8_t* pixel = &frame[(size_t{y} * width + x) * 4];
    return uint32_t{pixel[2]} << 16 | uint32_t{pixel[1]} << 8 | pixel[0];
}

class WaylandLiveHost : public SwayDesktop {
protected:
    void SetUp() override {
        SwayDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        host_ = WaylandHost::Open(compositor_->Socket());
        ASSERT_NE(host_, nullptr);
    }

    // One output's duplication with a frame texture's worth of pixels.
    struct Capture {
        std::unique_ptr<IHostDuplication> duplication;
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> frame;
        // Set when the frames are taken in the host's own storage.
        platform::SharedPixelBlock storage;
        HostFrame data;
        PixelBlock Target() {
            return storage.Empty() ? PixelBlock{frame.data(), width * 4, width, height} : storage.pixels;
        }
        uint32_t Pixel(uint32_t x, uint32_t y) const {
            if (storage.Empty()) return FramePixel(frame, width, x, y);
            const uint8_t* pixel = storage.pixels.data + size_t{y} * storage.pixels.rowPitch + size_t{x} * 4;
            return uint32_t{pixel[2]} << 16 | uint32_t{pixel[1]} << 8 | pixel[0];
        }
    };

    void Open(uint32_t output, Capture& capture) {
        ASSERT_EQ(host_->Outputs().OpenDuplication(output, host_->Outputs().LayoutGeneration(), capture.duplication), S_OK);
        capture.duplication->GetFrameSize(capture.width, capture.height);
        capture.frame.assign(size_t{capture.width} * capture.height * 4, 0);
    }

    // Acquires frames until `done` holds or the deadline passes.
    template <typename Done>
    bool AcquireUntil(Capture& capture, Done done) {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < deadline) {
            const HRESULT hr = capture.duplication->AcquireNextFrame(100, capture.Target(), capture.data);
            if (hr == S_OK) {
                capture.duplication->ReleaseFrame();
                if (done()) return true;
            } else if (hr != DXGI_ERROR_WAIT_TIMEOUT) {
                ADD_FAILURE() << "AcquireNextFrame: 0x" << std::hex << static_cast<uint32_t>(hr);
                return false;
            }
        }
        return false;
    }

    std::shared_ptr<WaylandHost> host_;
};

TEST_F(WaylandLiveHost, IsTheHostChosenWhereItsCompositorIs) {
    const ScopedVariable wayland("WAYLAND_DISPLAY", compositor_->Socket());
    const ScopedVariable noX("DISPLAY", std::nullopt);
    struct Case {
        std::optional<std::string> asked;  // $SKYRIFT_HOST
        const char* host;
    };
    const Case cases[] = {
        {std::nullopt, "wayland"},
        {"wayland", "wayland"},
        {"sim", "simulated"},
        {"x11", "wayland"},  // no X display: chosen as without the override
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.value_or("(none)"));
        const ScopedVariable asked("SKYRIFT_HOST", c.asked);
        const std::shared_ptr<platform::IHost> host = platform::ChooseHost(platform::kAnyHostKind).host;
        ASSERT_TRUE(host);
        EXPECT_STREQ(host->Name(), c.host);
    }
}

TEST_F(WaylandLiveHost, OutputsAreTheCompositorsByPositionAndFollowItsChanges) {
    ASSERT_TRUE(host_->CanCapture());
    std::vector<HostOutputDesc> outputs = host_->Outputs().Enumerate();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].name, L"HEADLESS-1");
    EXPECT_EQ(outputs[0].desktop.left, 0);
    EXPECT_EQ(outputs[0].desktop.right, 1024);
    EXPECT_EQ(outputs[0].desktop.bottom, 768);
    EXPECT_EQ(outputs[1].desktop.left, 1024);
    EXPECT_EQ(outputs[1].desktop.right, 2048);
    EXPECT_EQ(outputs[1].rotation, DXGI_MODE_ROTATION_IDENTITY);

    struct Step {
        const char* command;
        size_t count;
        DXGI_MODE_ROTATION secondRotation;
        RECT second;
    };
    const Step steps[] = {
        // sway turns the output clockwise; wl_output calls that 270 (counter-clockwise).
        {"output HEADLESS-2 transform 90", 2, DXGI_MODE_ROTATION_ROTATE270, {1024, 0, 1792, 1024}},
        {"output HEADLESS-2 transform normal pos 1100 0", 2, DXGI_MODE_ROTATION_IDENTITY, {1100, 0, 2124, 768}},
        {"output HEADLESS-2 mode 800x600", 2, DXGI_MODE_ROTATION_IDENTITY, {1100, 0, 1900, 600}},
        {"create_output", 3, DXGI_MODE_ROTATION_IDENTITY, {1100, 0, 1900, 600}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        const uint64_t before = host_->Outputs().LayoutGeneration();
        ASSERT_TRUE(Command(step.command));
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (host_->Outputs().LayoutGeneration() == before && std::chrono::steady_clock::now() < deadline) Pause();
        EXPECT_NE(host_->Outputs().LayoutGeneration(), before);
        // A change may arrive in parts; the last part settles the list.
        while (host_->Outputs().Enumerate().size() != step.count && std::chrono::steady_clock::now() < deadline) Pause();
        outputs = host_->Outputs().Enumerate();
        ASSERT_EQ(outputs.size(), step.count);
        EXPECT_EQ(outputs[1].rotation, step.secondRotation);
        EXPECT_EQ(outputs[1].desktop.left, step.second.left);
        EXPECT_EQ(outputs[1].desktop.top, step.second.top);
        EXPECT_EQ(outputs[1].desktop.right, step.second.right);
        EXPECT_EQ(outputs[1].desktop.bottom, step.second.bottom);
    }
}

TEST_F(WaylandLiveHost, FramesStartWholeThenCarryWhatChangedAndEndWithTheLayout) {
    Capture capture;
    ASSERT_NO_FATAL_FAILURE(Open(0, capture));
    const uint32_t width = capture.width;
    const uint32_t height = capture.height;
    ASSERT_EQ(width, 1024u);
    ASSERT_EQ(height, 768u);
    const HostFrame& data = capture.data;
    ASSERT_TRUE(AcquireUntil(capture, [] { return true; }));
    ASSERT_EQ(data.dirty.size(), 1u);
    EXPECT_EQ(data.dirty[0].right, 1024);
    EXPECT_EQ(data.dirty[0].bottom, 768);
    EXPECT_NE(data.lastMouseUpdateTime, 0) << "the pointer is reported once, hidden";
    EXPECT_FALSE(data.pointer.Visible);
    EXPECT_EQ(capture.Pixel(10, 10), kLeftColour);
    EXPECT_EQ(capture.Pixel(1000, 700), kLeftColour);
    // The compositor's first damage for a new client may be the whole output.
    for (int i = 0; i < 3; ++i) {
        if (capture.duplication->AcquireNextFrame(200, capture.Target(), capture.data) != S_OK) break;
        capture.duplication->ReleaseFrame();
    }

    // A window of ours on the output: its pixels come as damage, in place.
    const Area painted{200, 100, 520, 340};
    auto window = PaintWindow(painted, SolidImage(320, 240, kPaintColour), "Skyrift paint");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(AcquireUntil(capture, [&] {
        return capture.Pixel(201, 101) == kPaintColour && capture.Pixel(519, 339) == kPaintColour;
    }));
    EXPECT_EQ(capture.Pixel(199, 99), kLeftColour);
    EXPECT_EQ(capture.Pixel(521, 341), kLeftColour);
    // A small change in that window comes as a small damage.
    std::vector<uint8_t> image = SolidImage(320, 240, kPaintColour);
    for (uint32_t y = 10; y < 30; ++y) {
        for (uint32_t x = 10; x < 30; ++x) image[(y * 320 + x) * 4 + 1] = 0xFF;
    }
    const RECT patch{10, 10, 30, 30};
    window->PresentChanged({image.data(), 320 * 4, 320, 240}, &patch, 1);
    ASSERT_TRUE(AcquireUntil(capture,
                             [&] { return capture.Pixel(215, 115) == (kPaintColour | 0xFF00); }));
    uint64_t damaged = 0;
    for (const RECT& rect : data.dirty) damaged += uint64_t(rect.right - rect.left) * uint64_t(rect.bottom - rect.top);
    EXPECT_LT(damaged, 20u * 20u * 4u) << "the change, not the whole output";
    EXPECT_GE(damaged, 20u * 20u);
    EXPECT_EQ(capture.Pixel(205, 105), kPaintColour);
    // What grim reads is what the frame holds.
    auto desktop = compositor_->Grab(kLeftOutput);
    ASSERT_TRUE(desktop.has_value());
    for (uint32_t y = 0; y < height; y += 37) {
        for (uint32_t x = 0; x < width; x += 41) {
            if (x > 960 && y > 700) continue;  // the pointer
            ASSERT_EQ(capture.Pixel(x, y), desktop->At(x, y)) << x << "," << y;
        }
    }

    ASSERT_TRUE(Command("output HEADLESS-1 transform 90"));
    HRESULT hr = DXGI_ERROR_WAIT_TIMEOUT;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (hr != DXGI_ERROR_ACCESS_LOST && std::chrono::steady_clock::now() < deadline) {
        hr = capture.duplication->AcquireNextFrame(50, capture.Target(), capture.data);
        if (hr == S_OK) capture.duplication->ReleaseFrame();
    }
    EXPECT_EQ(hr, DXGI_ERROR_ACCESS_LOST);
}

TEST_F(WaylandLiveHost, FramesInTheOfferedStorageComeAsTheCompositorsDamageAndStayPutWhileHeld) {
    Capture capture;
    ASSERT_NO_FATAL_FAILURE(Open(0, capture));
    capture.storage = capture.duplication->FrameStorage();
    ASSERT_FALSE(capture.storage.Empty()) << "sway's frames are laid out as a frame texture";
    EXPECT_EQ(capture.storage.pixels.width, 1024u);
    EXPECT_EQ(capture.storage.pixels.height, 768u);
    EXPECT_GE(capture.storage.pixels.rowPitch, 1024u * 4);
    EXPECT_NE(capture.storage.owner, nullptr);
    ASSERT_TRUE(AcquireUntil(capture, [] { return true; }));
    ASSERT_EQ(capture.data.dirty.size(), 1u);
    EXPECT_EQ(capture.data.dirty[0].right, 1024);
    EXPECT_EQ(capture.data.dirty[0].bottom, 768);
    EXPECT_EQ(capture.Pixel(10, 10), kLeftColour);

    std::vector<uint8_t> image = SolidImage(320, 240, kPaintColour);
    auto window = PaintWindow(Area{200, 100, 520, 340}, image, "Skyrift paint");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(AcquireUntil(capture, [&] { return capture.Pixel(519, 339) == kPaintColour; }));

    // Small changes in a row, the second one's frame kept: from then on
    // frames are compared with the one before.
    constexpr uint32_t kPatchColour = kPaintColour | 0xFF00;
    const auto paint = [&image](const RECT& patch) {
        for (LONG y = patch.top; y < patch.bottom; ++y) {
            for (LONG x = patch.left; x < patch.right; ++x) image[(size_t(y) * 320 + size_t(x)) * 4 + 1] = 0xFF;
        }
    };
    const RECT middles[] = {{150, 110, 170, 130}, {150, 140, 170, 160}};
    for (const RECT& middle : middles) {
        paint(middle);
        window->WaitForVerticalBlank();
        window->PresentChanged({image.data(), 320 * 4, 320, 240}, &middle, 1);
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            const HRESULT hr = capture.duplication->AcquireNextFrame(100, capture.Target(), capture.data);
            ASSERT_TRUE(hr == S_OK || hr == DXGI_ERROR_WAIT_TIMEOUT) << std::hex << static_cast<uint32_t>(hr);
            if (hr != S_OK) continue;
            shown = capture.Pixel(200 + middle.left + 5, 100 + middle.top + 5) == kPatchColour;
            if (!shown || &middle != &middles[1]) capture.duplication->ReleaseFrame();
        }
        ASSERT_TRUE(shown);
    }

    // Changes at two corners of the window, which the compositor has drawn,
    // do not reach the held frame...
    const RECT patches[] = {{10, 10, 30, 30}, {290, 210, 310, 230}};
    for (const RECT& patch : patches) paint(patch);
    // The window's earlier buffers are let go of as its events are read.
    window->WaitForVerticalBlank();
    window->PresentChanged({image.data(), 320 * 4, 320, 240}, patches, 2);
    ASSERT_TRUE(WaitForColour(Area{210, 110, 230, 130}, kPatchColour));
    ASSERT_TRUE(WaitForColour(Area{490, 310, 510, 330}, kPatchColour));
    EXPECT_EQ(capture.Pixel(215, 115), kPaintColour);
    capture.duplication->ReleaseFrame();

    // ...but the next one does, as the two changes rather than the one box
    // the compositor sends around them.
    ASSERT_TRUE(AcquireUntil(capture, [&] {
        return capture.Pixel(215, 115) == kPatchColour && capture.Pixel(495, 315) == kPatchColour;
    }));
    uint64_t damaged = 0;
    for (const RECT& rect : capture.data.dirty) {
        damaged += uint64_t(rect.right - rect.left) * uint64_t(rect.bottom - rect.top);
    }
    EXPECT_GE(damaged, 2u * 20u * 20u);
    EXPECT_LT(damaged, 300u * 220u / 4u) << "the changes, not the box around them";
    auto desktop = compositor_->Grab(kLeftOutput);
    ASSERT_TRUE(desktop.has_value());
    for (uint32_t y = 0; y < capture.height; y += 37) {
        for (uint32_t x = 0; x < capture.width; x += 41) {
            if (x > 960 && y > 700) continue;  // the pointer
            ASSERT_EQ(capture.Pixel(x, y), desktop->At(x, y)) << x << "," << y;
        }
    }
}

TEST_F(WaylandLiveHost, RotatedOutputsGiveFramesInPanelOrientation) {
    // sway's clockwise 90: wl_output's 270.
    ASSERT_TRUE(Command("output HEADLESS-2 transform 90"));
    std::vector<HostOutputDesc> outputs;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    do {
        outputs = host_->Outputs().Enumerate();
    } while ((outputs.size() != 2 || outputs[1].rotation != DXGI_MODE_ROTATION_ROTATE270) &&
             std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(outputs[1].rotation, DXGI_MODE_ROTATION_ROTATE270);
    // A window at the top left of the turned output, in desktop terms.
    auto window = PaintWindow(Area{1024, 0, 1124, 50}, SolidImage(100, 50, kPaintColour), "Skyrift corner");
    ASSERT_NE(window, nullptr);

    Capture capture;
    ASSERT_NO_FATAL_FAILURE(Open(1, capture));
    EXPECT_EQ(capture.width, 1024u);
    EXPECT_EQ(capture.height, 768u);
    ASSERT_TRUE(AcquireUntil(capture, [&] {
        return BoundsOf(capture.frame, capture.width, capture.height, kPaintColour).right > 0;
    }));
    // The window's desktop corner (0, 0)-(100, 50) of the output, turned as
    // the panel is: the desktop's top edge runs down the panel's right edge.
    const RECT bounds = BoundsOf(capture.frame, capture.width, capture.height, kPaintColour);
    EXPECT_EQ(bounds.left, 974);
    EXPECT_EQ(bounds.top, 0);
    EXPECT_EQ(bounds.right, 1024);
    EXPECT_EQ(bounds.bottom, 100);
}

TEST_F(WaylandLiveHost, WindowsFollowConfiguresCloseRequestsAndOcclusion) {
    auto window = PaintWindow(Area{100, 100, 400, 300}, SolidImage(300, 200, kPaintColour), "Skyrift window");
    ASSERT_NE(window, nullptr);
    test_support::RecordingWindowSink sink;
    window->SetSink(&sink);
    EXPECT_TRUE(WaitForColour(Area{100, 100, 400, 300}, kPaintColour));

    ASSERT_TRUE(Command("[title=\"^Skyrift window$\"] resize set 500 250"));
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (sink.sizes.empty() && std::chrono::steady_clock::now() < deadline) {
        window->Pump();
        Pause();
    }
    ASSERT_FALSE(sink.sizes.empty());
    EXPECT_EQ(sink.sizes.back(), std::make_pair(500u, 250u));
    uint32_t width = 0;
    uint32_t height = 0;
    window->GetClientSize(width, height);
    EXPECT_EQ(width, 500u);

    // Presents paced by frame callbacks; an unchanged image is not committed again.
    std::vector<uint8_t> image = SolidImage(500, 250, kPaintColour);
    window->Present({image.data(), 500 * 4, 500, 250});
    const uint64_t commits = window->CommitCount();
    for (int i = 0; i < 3; ++i) {
        window->WaitForVerticalBlank();
        window->Present({image.data(), 500 * 4, 500, 250});
    }
    EXPECT_EQ(window->CommitCount(), commits);
    EXPECT_TRUE(window->IsVisible());

    // On a workspace nobody looks at, frame callbacks stop: occluded.
    ASSERT_TRUE(Command("[title=\"^Skyrift window$\"] move to workspace 9"));
    image = SolidImage(500, 250, kLeftColour);
    window->Present({image.data(), 500 * 4, 500, 250});
    window->WaitForVerticalBlank();
    window->Pump();
    EXPECT_FALSE(window->IsVisible());
    ASSERT_FALSE(sink.visibility.empty());
    EXPECT_FALSE(sink.visibility.back());
    ASSERT_TRUE(Command("workspace 9"));
    while (!window->IsVisible() && std::chrono::steady_clock::now() < deadline) {
        window->Pump();
        Pause();
    }
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(sink.visibility.back());

    ASSERT_TRUE(Command("[title=\"^Skyrift window$\"] kill"));
    while (sink.closes == 0 && std::chrono::steady_clock::now() < deadline) {
        window->Pump();
        Pause();
    }
    EXPECT_GT(sink.closes, 0);
}

// Fills `rect` of an offered buffer with opaque `colour`.
void FillStored(const platform::SharedPixelBlock& block, const RECT& rect, uint32_t colour) {
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        uint8_t* row = block.pixels.data + size_t(y) * block.pixels.rowPitch;
        for (LONG x = rect.left; x < rect.right; ++x) {
            const uint32_t pixel = colour | 0xFF000000u;
            std::memcpy(row + size_t(x) * 4, &pixel, 4);
        }
    }
}

TEST_F(WaylandLiveHost, OfferedBuffersAreShownAsDrawnAndEqualImagesAreNotCommitted) {
    constexpr RECT kWhole{0, 0, 300, 200};
    constexpr RECT kFirstSquare{0, 0, 50, 50};
    constexpr RECT kSecondSquare{100, 100, 150, 150};
    auto window = PaintWindow(Area{100, 100, 400, 300}, SolidImage(300, 200, kPaintColour), "Skyrift window");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForColour(Area{100, 100, 400, 300}, kPaintColour));

    platform::PresentationStorage storage;
    EXPECT_FALSE(window->OfferStorage(301, 200, storage)) << "not the client size";
    ASSERT_TRUE(window->OfferStorage(300, 200, storage));
    ASSERT_EQ(storage.buffers.size(), 3u);
    for (const platform::SharedPixelBlock& block : storage.buffers) {
        EXPECT_EQ(block.pixels.width, 300u);
        EXPECT_EQ(block.pixels.height, 200u);
        EXPECT_GE(block.pixels.rowPitch, 300u * 4);
        EXPECT_NE(block.owner, nullptr);
    }
    const uint64_t generation = storage.generation;
    uint32_t next = 99;
    EXPECT_FALSE(window->PresentStored(generation + 1, 0, nullptr, 0, next)) << "another generation";
    EXPECT_FALSE(window->PresentStored(generation, 3, nullptr, 0, next)) << "no such buffer";

    // A whole new image, shown from the buffer it was drawn into.
    FillStored(storage.buffers[0], kWhole, kLeftColour);
    uint64_t commits = window->CommitCount();
    ASSERT_TRUE(window->PresentStored(generation, 0, nullptr, 0, next));
    EXPECT_EQ(window->CommitCount(), commits + 1);
    EXPECT_EQ(next, 1u);
    EXPECT_TRUE(WaitForColour(Area{100, 100, 400, 300}, kLeftColour));

    // The same image in the next buffer: nothing committed, drawn into again.
    FillStored(storage.buffers[1], kWhole, kLeftColour);
    window->WaitForVerticalBlank();
    commits = window->CommitCount();
    ASSERT_TRUE(window->PresentStored(generation, 1, nullptr, 0, next));
    EXPECT_EQ(window->CommitCount(), commits);
    EXPECT_EQ(next, 1u);

    // A change drawn into it, with where it was drawn.
    FillStored(storage.buffers[1], kFirstSquare, kPaintColour);
    ASSERT_TRUE(window->PresentStored(generation, 1, &kFirstSquare, 1, next));
    EXPECT_EQ(window->CommitCount(), commits + 1);
    EXPECT_EQ(RectsText(window->CommittedDamage()), "(0, 0, 50, 50)") << "only what changed, not whole rows";
    EXPECT_EQ(next, 2u);
    EXPECT_TRUE(WaitForColour(Area{100, 100, 150, 150}, kPaintColour));
    EXPECT_TRUE(WaitForColour(Area{200, 200, 400, 300}, kLeftColour));

    FillStored(storage.buffers[2], kWhole, kLeftColour);
    FillStored(storage.buffers[2], kFirstSquare, kPaintColour);
    FillStored(storage.buffers[2], kSecondSquare, kPaintColour);
    window->WaitForVerticalBlank();
    ASSERT_TRUE(window->PresentStored(generation, 2, nullptr, 0, next));
    EXPECT_EQ(next, 0u);
    EXPECT_TRUE(WaitForColour(Area{200, 200, 250, 250}, kPaintColour));

    // Buffer 0, untouched since its present, still lacks both squares: the
    // parts the surface changed since then are shown from it as it is.
    window->WaitForVerticalBlank();
    commits = window->CommitCount();
    const RECT nothing{0, 0, 0, 0};
    ASSERT_TRUE(window->PresentStored(generation, 0, &nothing, 1, next));
    EXPECT_EQ(window->CommitCount(), commits + 1);
    EXPECT_TRUE(WaitForColour(Area{100, 100, 150, 150}, kLeftColour));
    EXPECT_TRUE(WaitForColour(Area{200, 200, 250, 250}, kLeftColour));

    // Buffer 1 still holds the first square.
    EXPECT_EQ(next, 1u);
    window->WaitForVerticalBlank();
    ASSERT_TRUE(window->PresentStored(generation, 1, &nothing, 1, next));
    EXPECT_TRUE(WaitForColour(Area{100, 100, 150, 150}, kPaintColour));

    // A copying present takes the buffers back, knowing what they showed:
    // the image on screen again is not committed.
    window->WaitForVerticalBlank();
    std::vector<uint8_t> same = SolidImage(300, 200, kLeftColour);
    FillStored(platform::SharedPixelBlock{platform::PixelBlock{same.data(), 300 * 4, 300, 200}, nullptr}, kFirstSquare,
               kPaintColour);
    commits = window->CommitCount();
    window->Present({same.data(), 300 * 4, 300, 200});
    EXPECT_EQ(window->CommitCount(), commits);
    std::vector<uint8_t> image = SolidImage(300, 200, kRightColour);
    window->Present({image.data(), 300 * 4, 300, 200});
    EXPECT_TRUE(WaitForColour(Area{100, 100, 400, 300}, kRightColour));
    // Two changes in the same rows, far apart: one band from the first to the last.
    for (const LONG x : {20, 250}) {
        FillStored(platform::SharedPixelBlock{platform::PixelBlock{image.data(), 300 * 4, 300, 200}, nullptr},
                   RECT{x, 150, x + 10, 160}, kPaintColour);
    }
    window->WaitForVerticalBlank();
    window->Present({image.data(), 300 * 4, 300, 200});
    EXPECT_EQ(RectsText(window->CommittedDamage()), "(20, 150, 260, 160)");
    EXPECT_FALSE(window->PresentStored(generation, next, nullptr, 0, next));
}

}  // namespace
}  // namespace waylandtest
