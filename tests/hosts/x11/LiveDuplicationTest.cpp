// Duplicating outputs of a live X screen: first frames, damage, the pointer,
// layout changes and a lost server.
#include <algorithm>
#include <cstring>
#include <thread>

#include "LiveDesktop.h"
#include "hosts/x11/X11Duplication.h"
#include "hosts/x11/X11OwnRepaints.h"

namespace x11test {
namespace {

using platform::HostFrame;
using platform::IHostDuplication;

std::vector<uint32_t> Opaque(std::vector<uint32_t> words) {
    for (uint32_t& word : words) word |= 0xFF000000u;
    return words;
}

class LiveDuplication : public LiveDesktop {
protected:
    std::unique_ptr<IHostDuplication> Open(uint32_t output) {
        std::unique_ptr<IHostDuplication> duplication;
        EXPECT_EQ(host_->Outputs().OpenDuplication(output, host_->Outputs().LayoutGeneration(), duplication), S_OK);
        return duplication;
    }

    // Acquires (waiting up to `timeout` ms) and releases at once.
    HRESULT Acquire(IHostDuplication& duplication, FrameImage& image, HostFrame& frame, uint32_t timeout = 2000) {
        const HRESULT hr = duplication.AcquireNextFrame(timeout, image.target, frame);
        if (hr == S_OK) duplication.ReleaseFrame();
        return hr;
    }

    // Acquires until a frame carries a pointer update.
    bool AcquirePointerUpdate(IHostDuplication& duplication, FrameImage& image, HostFrame& frame) {
        for (int i = 0; i < 20; ++i) {
            if (Acquire(duplication, image, frame, 1000) == S_OK && frame.lastMouseUpdateTime != 0) return true;
        }
        return false;
    }
};

TEST_F(LiveDuplication, FirstFrameIsTheWholeOutput) {
    SplitIntoTwoMonitors();
    PaintPattern(0, 0, 2560, 800);
    auto duplication = Open(1);
    ASSERT_TRUE(duplication);
    FrameImage image(*duplication);
    ASSERT_EQ(image.width, 1280u);
    ASSERT_EQ(image.height, 800u);
    HostFrame frame;
    ASSERT_EQ(Acquire(*duplication, image, frame), S_OK);
    ASSERT_EQ(frame.dirty.size(), 1u);
    EXPECT_EQ(frame.dirty[0].left, 0);
    EXPECT_EQ(frame.dirty[0].right, 1280);
    EXPECT_EQ(frame.dirty[0].bottom, 800);
    EXPECT_TRUE(frame.moves.empty());
    EXPECT_GT(frame.lastPresentTime, 0);
    EXPECT_EQ(image.pixels, Opaque(Read(Root(), 1280, 0, 1280, 800)));

    // Nothing changed since: the wait runs out.
    EXPECT_EQ(Acquire(*duplication, image, frame, 50), DXGI_ERROR_WAIT_TIMEOUT);
}

TEST_F(LiveDuplication, PaintedAreasArriveClippedToEachOutput) {
    SplitIntoTwoMonitors();
    auto left = Open(0);
    auto right = Open(1);
    ASSERT_TRUE(left && right);
    FrameImage leftImage(*left);
    FrameImage rightImage(*right);
    HostFrame frame;
    ASSERT_EQ(Acquire(*left, leftImage, frame), S_OK);
    ASSERT_EQ(Acquire(*right, rightImage, frame), S_OK);

    // One area across the border, one only on the left.
    FillRect(Root(), 1200, 100, 200, 50, 0x00336699);
    FillRect(Root(), 10, 700, 30, 20, 0x00FF0000);
    Flush();
    ASSERT_EQ(Acquire(*right, rightImage, frame), S_OK);
    ASSERT_EQ(frame.dirty.size(), 1u);
    EXPECT_EQ(frame.dirty[0].left, 0);
    EXPECT_EQ(frame.dirty[0].top, 100);
    EXPECT_EQ(frame.dirty[0].right, 120);
    EXPECT_EQ(frame.dirty[0].bottom, 150);
    EXPECT_EQ(rightImage.At(0, 100), 0xFF336699u);
    EXPECT_EQ(rightImage.At(119, 149), 0xFF336699u);
    EXPECT_EQ(rightImage.Area(RECT{0, 0, 1280, 800}), Opaque(Read(Root(), 1280, 0, 1280, 800)));

    // The left output may see both areas in one frame or in two.
    std::vector<RECT> seen;
    while (Acquire(*left, leftImage, frame, 200) == S_OK) seen.insert(seen.end(), frame.dirty.begin(), frame.dirty.end());
    auto covered = [&](LONG x, LONG y) {
        return std::any_of(seen.begin(), seen.end(),
                           [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
    };
    EXPECT_TRUE(covered(1200, 100) && covered(1279, 149) && covered(10, 700) && covered(39, 719));
    EXPECT_FALSE(covered(600, 400));
    for (const RECT& r : seen) EXPECT_LE(r.right, 1280) << "clipped to the output";
    EXPECT_EQ(leftImage.At(10, 700), 0xFFFF0000u);
    EXPECT_EQ(leftImage.Area(RECT{0, 0, 1280, 800}), Opaque(Read(Root(), 0, 0, 1280, 800)));
}

TEST_F(LiveDuplication, ThePointerShowsOnTheOutputThatHoldsIt) {
    if (!ProgramOnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    SplitIntoTwoMonitors();
    auto left = Open(0);
    auto right = Open(1);
    ASSERT_TRUE(left && right);
    FrameImage leftImage(*left);
    FrameImage rightImage(*right);
    HostFrame frame;
    ASSERT_EQ(RunTool(server_->Display(), {"xdotool", "mousemove", "300", "200"}), 0);
    ASSERT_EQ(Acquire(*left, leftImage, frame), S_OK);
    ASSERT_EQ(Acquire(*right, rightImage, frame), S_OK);

    ASSERT_EQ(RunTool(server_->Display(), {"xdotool", "mousemove", "1500", "333"}), 0);
    ASSERT_TRUE(AcquirePointerUpdate(*right, rightImage, frame));
    EXPECT_TRUE(frame.pointer.Visible);
    ASSERT_TRUE(frame.shapeChanged) << "the first visible report brings the shape";
    EXPECT_EQ(frame.shape.info.Type, static_cast<UINT>(DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR));
    EXPECT_GT(frame.shape.info.Width, 0u);
    EXPECT_EQ(frame.shape.bytes.size(), size_t{frame.shape.info.Pitch} * frame.shape.info.Height);
    EXPECT_EQ(frame.pointer.Position.x, 1500 - 1280 - frame.shape.info.HotSpot.x);
    EXPECT_EQ(frame.pointer.Position.y, 333 - frame.shape.info.HotSpot.y);
    EXPECT_TRUE(frame.dirty.empty()) << "a pointer move changes no desktop pixels";

    ASSERT_TRUE(AcquirePointerUpdate(*left, leftImage, frame));
    EXPECT_FALSE(frame.pointer.Visible) << "the output it left says so";
    EXPECT_EQ(Acquire(*left, leftImage, frame, 50), DXGI_ERROR_WAIT_TIMEOUT) << "and then stays quiet";

    int64_t before = 0;
    host_->Clock().QueryCounter(before);
    ASSERT_EQ(RunTool(server_->Display(), {"xdotool", "mousemove", "1600", "400"}), 0);
    ASSERT_TRUE(AcquirePointerUpdate(*right, rightImage, frame));
    EXPECT_GE(frame.lastMouseUpdateTime, before) << "time stamps come from the host clock";
    EXPECT_FALSE(frame.shapeChanged) << "the same shape is not sent again";
}

TEST_F(LiveDuplication, LayoutChangesAndALostServerEndTheDuplication) {
    SplitIntoTwoMonitors();
    auto duplication = Open(0);
    ASSERT_TRUE(duplication);
    FrameImage image(*duplication);
    HostFrame frame;
    ASSERT_EQ(Acquire(*duplication, image, frame), S_OK);
    Xrandr({"--delmonitor", "right"});
    Xrandr({"--setmonitor", "right", "720/190x800/211+1840+0", "none"});
    EXPECT_EQ(Acquire(*duplication, image, frame), DXGI_ERROR_ACCESS_LOST);
    EXPECT_EQ(Acquire(*duplication, image, frame), DXGI_ERROR_ACCESS_LOST) << "and stays lost";

    auto fresh = Open(1);
    ASSERT_TRUE(fresh);
    FrameImage freshImage(*fresh);
    EXPECT_EQ(freshImage.width, 720u) << "the new layout";
    ASSERT_EQ(Acquire(*fresh, freshImage, frame), S_OK);
    server_->Stop();
    EXPECT_EQ(Acquire(*fresh, freshImage, frame), DXGI_ERROR_ACCESS_LOST);
    EXPECT_FALSE(host_->Outputs().CanOpenInputDesktop());
}

TEST_F(LiveDuplication, OneFrameAtATimeAndTargetsOfTheRightSize) {
    auto duplication = Open(0);
    ASSERT_TRUE(duplication);
    FrameImage image(*duplication);
    HostFrame frame;
    ASSERT_EQ(duplication->AcquireNextFrame(1000, image.target, frame), S_OK);
    EXPECT_EQ(duplication->AcquireNextFrame(0, image.target, frame), DXGI_ERROR_INVALID_CALL);
    duplication->ReleaseFrame();
    platform::PixelBlock small = image.target;
    small.width = 100;
    EXPECT_EQ(duplication->AcquireNextFrame(0, small, frame), E_INVALIDARG);
    platform::PixelBlock none = image.target;
    none.data = nullptr;
    EXPECT_EQ(duplication->AcquireNextFrame(0, none, frame), E_INVALIDARG);
}

TEST_F(LiveDuplication, OurOwnWindowsRepaintsPassUntilTheNestedPictureSettles) {
    platform::HostWindowParams params;
    params.x = 100;
    params.y = 100;
    params.clientWidth = 32;
    params.clientHeight = 16;
    auto window = host_->Windows().CreateTopLevel(params);
    ASSERT_TRUE(window);
    window->Show(true);
    for (int i = 0; i < 400 && !window->IsVisible(); ++i) {
        window->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(window->IsVisible());
    auto duplication = Open(0);
    ASSERT_TRUE(duplication);
    FrameImage image(*duplication);
    HostFrame frame;
    ASSERT_EQ(Acquire(*duplication, image, frame), S_OK);

    // Presents into our window come through for as many frames as a viewer's
    // picture of itself needs to settle, then no more: a viewer on the
    // desktop it mirrors would otherwise feed on its own presents.
    const uint32_t nested = platform::x11::X11OwnRepaints::NestedFrames({RECT{100, 100, 132, 116}}, 2560, 800);
    std::vector<uint32_t> shown(32 * 16);
    for (uint32_t i = 0; i < nested; ++i) {
        std::fill(shown.begin(), shown.end(), 0x00102030 + i);
        window->Present({reinterpret_cast<const uint8_t*>(shown.data()), 32 * 4, 32, 16});
        ASSERT_EQ(Acquire(*duplication, image, frame), S_OK) << "present " << i;
        EXPECT_EQ(image.At(131, 115), 0xFF102030u + i);
    }
    std::fill(shown.begin(), shown.end(), 0x00C0FFEE);
    window->Present({reinterpret_cast<const uint8_t*>(shown.data()), 32 * 4, 32, 16});
    EXPECT_EQ(Acquire(*duplication, image, frame, 300), DXGI_ERROR_WAIT_TIMEOUT);

    // A change elsewhere brings the held-back repaint along with it.
    FillRect(Root(), 1000, 600, 10, 10, 0x00112233);
    ASSERT_EQ(Acquire(*duplication, image, frame), S_OK);
    auto covered = [&](LONG x, LONG y) {
        return std::any_of(frame.dirty.begin(), frame.dirty.end(),
                           [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
    };
    EXPECT_TRUE(covered(1000, 600));
    EXPECT_TRUE(covered(100, 100) && covered(131, 115));
    EXPECT_EQ(image.At(131, 115), 0xFFC0FFEEu);
    EXPECT_EQ(image.At(1009, 609), 0xFF112233u);
}

std::vector<uint32_t> WithoutPadding(std::vector<uint32_t> words) {
    for (uint32_t& word : words) word &= 0x00FFFFFFu;
    return words;
}

// The words of `area` in storage of `pitch` bytes a row, fourth byte cleared.
std::vector<uint32_t> StoredArea(const platform::PixelBlock& storage, const RECT& area) {
    std::vector<uint32_t> words;
    for (LONG y = area.top; y < area.bottom; ++y) {
        for (LONG x = area.left; x < area.right; ++x) {
            uint32_t word;
            std::memcpy(&word, storage.data + size_t(y) * storage.rowPitch + size_t(x) * 4, 4);
            words.push_back(word & 0x00FFFFFFu);
        }
    }
    return words;
}

// Xvfb has shared-memory pixmaps: the server writes the frames straight into
// the storage the frame texture is made over, windows on the root included
// (GetImage reads those too), and the storage outlives the duplication.
TEST_F(LiveDuplication, FramesLandInTheirOwnStorageWithTheWindowsOnTheRoot) {
    SplitIntoTwoMonitors();
    PaintPattern(0, 0, 2560, 800);
    const xcb_window_t child = xcb_generate_id(painter_);
    const uint32_t values[] = {0x00123456u, 1};
    xcb_create_window(painter_, XCB_COPY_FROM_PARENT, child, Root(), 1400, 100, 100, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(painter_, child);
    FillRect(child, 10, 10, 20, 20, 0x00ABCDEF);
    free(xcb_get_input_focus_reply(painter_, xcb_get_input_focus(painter_), nullptr));

    auto duplication = Open(1);
    ASSERT_TRUE(duplication);
    platform::SharedPixelBlock storage = duplication->FrameStorage();
    ASSERT_FALSE(storage.Empty());
    ASSERT_EQ(storage.pixels.width, 1280u);
    ASSERT_EQ(storage.pixels.height, 800u);
    EXPECT_EQ(storage.pixels.rowPitch, 1280u * 4);
    HostFrame frame;
    ASSERT_EQ(duplication->AcquireNextFrame(2000, storage.pixels, frame), S_OK);
    duplication->ReleaseFrame();
    const RECT whole{0, 0, 1280, 800};
    EXPECT_EQ(StoredArea(storage.pixels, whole), WithoutPadding(Read(Root(), 1280, 0, 1280, 800)));
    EXPECT_EQ(StoredArea(storage.pixels, RECT{130, 120, 131, 121}), std::vector<uint32_t>{0x00ABCDEFu});
    EXPECT_EQ(StoredArea(storage.pixels, RECT{121, 101, 122, 102}), std::vector<uint32_t>{0x00123456u});

    // A change inside the window, then one beside it.
    FillRect(child, 50, 20, 10, 10, 0x00FF8800);
    FillRect(Root(), 1300, 700, 40, 40, 0x00008800);
    for (int i = 0; i < 20 && StoredArea(storage.pixels, RECT{20, 700, 21, 701})[0] != 0x00008800u; ++i) {
        if (duplication->AcquireNextFrame(1000, storage.pixels, frame) == S_OK) duplication->ReleaseFrame();
    }
    EXPECT_EQ(StoredArea(storage.pixels, RECT{170, 120, 171, 121}), std::vector<uint32_t>{0x00FF8800u});
    EXPECT_EQ(StoredArea(storage.pixels, RECT{20, 700, 21, 701}), std::vector<uint32_t>{0x00008800u});

    duplication.reset();
    EXPECT_EQ(StoredArea(storage.pixels, RECT{20, 700, 21, 701}), std::vector<uint32_t>{0x00008800u});
}

class LiveDuplicationWithoutShm : public LiveDuplication {
protected:
    std::string ScreenSpec() const override { return "640x480x24"; }
    std::vector<std::string> ServerArguments() const override { return {"-extension", "MIT-SHM"}; }
};

TEST_F(LiveDuplicationWithoutShm, PlainImagesCarryTheSameFrames) {
    PaintPattern(0, 0, 640, 480);
    auto duplication = Open(0);
    ASSERT_TRUE(duplication);
    EXPECT_FALSE(static_cast<platform::x11::X11Duplication&>(*duplication).UsesSharedMemory());
    EXPECT_TRUE(duplication->FrameStorage().Empty());
    FrameImage image(*duplication);
    HostFrame frame;
    ASSERT_EQ(Acquire(*duplication, image, frame), S_OK);
    EXPECT_EQ(image.pixels, Opaque(Read(Root(), 0, 0, 640, 480)));
    FillRect(Root(), 600, 400, 100, 100, 0x00ABCDEF);
    ASSERT_EQ(Acquire(*duplication, image, frame), S_OK);
    ASSERT_EQ(frame.dirty.size(), 1u);
    EXPECT_EQ(frame.dirty[0].right, 640);
    EXPECT_EQ(image.At(639, 479), 0xFFABCDEFu);
}

}  // namespace
}  // namespace x11test
