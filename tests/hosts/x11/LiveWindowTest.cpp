// Windows on a live X server: what reaches the sink, and what Present shows.
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "LiveDesktop.h"
#include "RecordingWindowSink.h"
#include "hosts/x11/X11Window.h"

namespace x11test {
namespace {

using platform::x11::X11Window;

class LiveWindow : public LiveDesktop {
protected:
    std::string ScreenSpec() const override { return "1024x768x24"; }

    void SetUp() override {
        LiveDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        platform::HostWindowParams params;
        params.title = L"Velmar Skyrift \u00e9";
        params.x = 10;
        params.y = 20;
        params.clientWidth = 64;
        params.clientHeight = 48;
        auto created = host_->Windows().CreateTopLevel(params);
        ASSERT_TRUE(created);
        window_.reset(static_cast<X11Window*>(created.release()));
        window_->SetSink(&sink_);
    }
    void TearDown() override {
        window_.reset();
        LiveDesktop::TearDown();
    }

    // Pumps until `done` holds; false after two seconds without it.
    template <typename Done>
    bool PumpUntil(Done done) {
        for (int i = 0; i < 400; ++i) {
            window_->Pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    bool ShowsImage(const std::vector<uint32_t>& expected, uint16_t w, uint16_t h) {
        return PumpUntil([&] {
            std::vector<uint32_t> shown = Read(window_->Id(), 0, 0, w, h);
            for (uint32_t& word : shown) word &= 0x00FFFFFFu;
            return shown == expected;
        });
    }

    void ShowAndWait() {
        window_->Show(true);
        ASSERT_TRUE(PumpUntil([&] { return window_->IsVisible(); }));
    }

    test_support::RecordingWindowSink sink_;
    std::unique_ptr<X11Window> window_;
};

TEST_F(LiveWindow, TitleSizeAndVisibility) {
    uint32_t width = 0;
    uint32_t height = 0;
    window_->GetClientSize(width, height);
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 48u);
    EXPECT_FALSE(window_->IsVisible());
    ShowAndWait();
    EXPECT_EQ(sink_.visibility, std::vector<bool>{true});

    // The title as a window manager reads it.
    const char* name = "_NET_WM_NAME";
    auto* atom = xcb_intern_atom_reply(painter_, xcb_intern_atom(painter_, 0, 12, name), nullptr);
    auto* title = xcb_get_property_reply(
        painter_, xcb_get_property(painter_, 0, window_->Id(), atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(xcb_get_property_value(title)), xcb_get_property_value_length(title)),
              "Velmar Skyrift \xC3\xA9");
    std::free(title);
    std::free(atom);

    // Covered by another window: not visible; uncovered: visible again.
    const xcb_window_t cover = xcb_generate_id(painter_);
    const uint32_t values[] = {1};
    xcb_create_window(painter_, XCB_COPY_FROM_PARENT, cover, Root(), 0, 0, 200, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(painter_, cover);
    Flush();
    EXPECT_TRUE(PumpUntil([&] { return !window_->IsVisible(); }));
    xcb_unmap_window(painter_, cover);
    Flush();
    EXPECT_TRUE(PumpUntil([&] { return window_->IsVisible(); }));
    window_->Show(false);
    EXPECT_TRUE(PumpUntil([&] { return !window_->IsVisible(); }));
    EXPECT_EQ(sink_.visibility, (std::vector<bool>{true, false, true, false}));
}

TEST_F(LiveWindow, ResizeAndCloseRequestsReachTheSink) {
    ShowAndWait();
    window_->SetClientSize(300, 200);
    ASSERT_TRUE(PumpUntil([&] { return !sink_.sizes.empty(); }));
    EXPECT_EQ(sink_.sizes.back(), std::make_pair(300u, 200u));
    uint32_t width = 0;
    uint32_t height = 0;
    window_->GetClientSize(width, height);
    EXPECT_EQ(width, 300u);

    // What a window manager sends when the user closes the window.
    auto atom = [&](const char* name) {
        auto* reply = xcb_intern_atom_reply(
            painter_, xcb_intern_atom(painter_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window_->Id();
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    xcb_send_event(painter_, 0, window_->Id(), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    Flush();
    EXPECT_TRUE(PumpUntil([&] { return sink_.closes == 1; }));
}

TEST_F(LiveWindow, DestructionByAnotherClientIsReportedOnce) {
    ShowAndWait();
    xcb_destroy_window(painter_, window_->Id());
    Flush();
    EXPECT_TRUE(PumpUntil([&] { return sink_.destructions == 1; }));
    EXPECT_FALSE(window_->IsVisible());
    EXPECT_EQ(sink_.closes, 0);
    // Shown or hidden again by a program that has not noticed yet: nothing to do.
    window_->Show(false);
    window_.reset();
    EXPECT_EQ(sink_.destructions, 1);
}

TEST_F(LiveWindow, PresentShowsTheImageAndSkipsRepeats) {
    ShowAndWait();
    std::vector<uint32_t> image(64 * 48);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint32_t>(i * 0x010203u) & 0x00FFFFFFu;
    window_->WaitForVerticalBlank();
    window_->Present({reinterpret_cast<const uint8_t*>(image.data()), 64 * 4, 64, 48});
    EXPECT_TRUE(ShowsImage(image, 64, 48));
    window_->Present({reinterpret_cast<const uint8_t*>(image.data()), 64 * 4, 64, 48});
    EXPECT_EQ(window_->Presenter().ShownCount(), 1u);
    EXPECT_EQ(window_->Presenter().SkippedCount(), 1u) << "an unchanged image is not sent again";

    // Two small changes far apart: both show, and nothing else moves.
    std::vector<uint32_t> twoSpots = image;
    twoSpots[2 * 64 + 3] = 0x00ABCDEF;
    twoSpots[40 * 64 + 60] = 0x00FEDCBA;
    twoSpots[40 * 64 + 61] = 0x00FEDCBA;
    window_->Present({reinterpret_cast<const uint8_t*>(twoSpots.data()), 64 * 4, 64, 48});
    EXPECT_TRUE(ShowsImage(twoSpots, 64, 48));
    EXPECT_EQ(window_->Presenter().ShownCount(), 2u);

    // A buffer of another size is stretched over the client area.
    const std::vector<uint32_t> quarter = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    window_->Present({reinterpret_cast<const uint8_t*>(quarter.data()), 8, 2, 2});
    std::vector<uint32_t> expected(64 * 48);
    for (uint32_t y = 0; y < 48; ++y) {
        for (uint32_t x = 0; x < 64; ++x) expected[y * 64 + x] = quarter[(y / 24) * 2 + x / 32];
    }
    EXPECT_TRUE(ShowsImage(expected, 64, 48));
}

// With a hint only the named parts are copied and compared, over buffers that
// take turns: every image must still show whole.
TEST_F(LiveWindow, HintedPresentsShowEveryImage) {
    ShowAndWait();
    std::mt19937 random(7);
    std::vector<uint32_t> image(64 * 48);
    for (uint32_t& pixel : image) pixel = random() & 0x00FFFFFFu;
    const auto* pixels = reinterpret_cast<const uint8_t*>(image.data());
    window_->Present({pixels, 64 * 4, 64, 48});
    ASSERT_TRUE(ShowsImage(image, 64, 48));
    for (int step = 0; step < 12; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        std::vector<RECT> hint;
        for (uint32_t n = random() % 3; n > 0; --n) {
            const LONG left = random() % 60, top = random() % 44;
            const RECT rect{left, top, left + 1 + LONG(random() % 8), top + 1 + LONG(random() % 8)};
            for (LONG y = rect.top; y < std::min<LONG>(rect.bottom, 48); ++y) {
                for (LONG x = rect.left; x < std::min<LONG>(rect.right, 64); ++x) image[y * 64 + x] = random() & 0x00FFFFFFu;
            }
            hint.push_back(rect);
        }
        const RECT nothing{};
        window_->PresentChanged({pixels, 64 * 4, 64, 48}, hint.empty() ? &nothing : hint.data(),
                                static_cast<uint32_t>(hint.size()));
        ASSERT_TRUE(ShowsImage(image, 64, 48));
    }

    // Another image in between: a hint about the first no longer holds.
    const std::vector<uint32_t> other(64 * 48, 0x00336699u);
    window_->Present({reinterpret_cast<const uint8_t*>(other.data()), 64 * 4, 64, 48});
    ASSERT_TRUE(ShowsImage(other, 64, 48));
    const RECT nothing{};
    window_->PresentChanged({pixels, 64 * 4, 64, 48}, &nothing, 0);
    EXPECT_TRUE(ShowsImage(image, 64, 48));
}

// Drawn straight into the offered buffers, as a swap chain does: each buffer
// is brought up from the image it last held, and what was written into it
// goes along. Every image must show whole, and an image equal to the one on
// screen is not sent, whichever buffer holds it.
TEST_F(LiveWindow, StoredPresentsShowEveryImageAndSkipRepeats) {
    ShowAndWait();
    ASSERT_TRUE(window_->Presenter().UsesSharedMemory());
    platform::PresentationStorage storage;
    ASSERT_TRUE(window_->OfferStorage(64, 48, storage));
    ASSERT_EQ(storage.buffers.size(), 3u);
    std::mt19937 random(11);
    std::vector<uint32_t> image(64 * 48);
    for (uint32_t& pixel : image) pixel = random() & 0x00FFFFFFu;
    uint32_t next = 0;
    uint64_t skipped = 0;
    std::vector<std::vector<uint32_t>> history;
    for (int step = 0; step < 16; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Every fourth step repeats the image before; some go back to the
        // image before last, which the buffer drawn into may still hold
        // where the one on screen differs.
        if (step % 4 == 1 && step > 1) {
            image = history[step - 2];
        } else if (step % 4 != 3) {
            for (uint32_t n = 1 + random() % 2; n > 0; --n) {
                const uint32_t left = random() % 60, top = random() % 44;
                for (uint32_t y = top; y < std::min<uint32_t>(top + 1 + random() % 8, 48); ++y) {
                    for (uint32_t x = left; x < std::min<uint32_t>(left + 1 + random() % 8, 64); ++x) {
                        image[y * 64 + x] = random() & 0x00FFFFFFu;
                    }
                }
            }
        }
        const platform::PixelBlock& buffer = storage.buffers[next].pixels;
        std::vector<RECT> written;
        for (uint32_t y = 0; y < 48; ++y) {
            uint8_t* row = buffer.data + size_t{y} * buffer.rowPitch;
            if (std::memcmp(row, &image[y * 64], 64 * 4) == 0) continue;
            std::memcpy(row, &image[y * 64], 64 * 4);
            written.push_back(RECT{0, LONG(y), 64, LONG(y) + 1});
        }
        const uint32_t drawn = next;
        ASSERT_TRUE(window_->PresentStored(storage.generation, drawn, written.data(),
                                           static_cast<uint32_t>(written.size()), next));
        ASSERT_LT(next, 3u);
        if (window_->Presenter().SkippedCount() > skipped) {
            skipped = window_->Presenter().SkippedCount();
            EXPECT_EQ(next, drawn) << "a skipped buffer is drawn into again";
        } else {
            EXPECT_NE(next, drawn);
        }
        ASSERT_TRUE(ShowsImage(image, 64, 48));
        history.push_back(image);
    }
    EXPECT_EQ(skipped, 4u);
    EXPECT_EQ(window_->Presenter().ShownCount(), 12u);

    // Buffers of another generation, or of a copying present since, are refused.
    EXPECT_FALSE(window_->PresentStored(storage.generation + 1, next, nullptr, 0, next));
    const std::vector<uint32_t> other(64 * 48, 0x00336699u);
    window_->Present({reinterpret_cast<const uint8_t*>(other.data()), 64 * 4, 64, 48});
    EXPECT_TRUE(ShowsImage(other, 64, 48));
    EXPECT_FALSE(window_->PresentStored(storage.generation, next, nullptr, 0, next));
    // Offered again, with nothing known about their contents.
    ASSERT_TRUE(window_->OfferStorage(64, 48, storage));
    std::memcpy(storage.buffers[0].pixels.data, image.data(), image.size() * 4);
    ASSERT_TRUE(window_->PresentStored(storage.generation, 0, nullptr, 0, next));
    EXPECT_TRUE(ShowsImage(image, 64, 48));
}

// An exposed window is repainted from the buffer on screen, never from the
// one being drawn into.
TEST_F(LiveWindow, ExposedWindowShowsTheStoredImageAgain) {
    ShowAndWait();
    platform::PresentationStorage storage;
    ASSERT_TRUE(window_->OfferStorage(64, 48, storage));
    std::vector<uint32_t> image(64 * 48);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint32_t>(i * 0x040302u) & 0x00FFFFFFu;
    std::memcpy(storage.buffers[0].pixels.data, image.data(), image.size() * 4);
    uint32_t next = 0;
    ASSERT_TRUE(window_->PresentStored(storage.generation, 0, nullptr, 0, next));
    ASSERT_TRUE(ShowsImage(image, 64, 48));
    std::memset(storage.buffers[next].pixels.data, 0x77, image.size() * 4);  // half drawn

    // Another client's window over ours, then gone: the server sends Expose.
    const xcb_window_t cover = xcb_generate_id(painter_);
    const uint32_t white = screen_->white_pixel;
    xcb_create_window(painter_, XCB_COPY_FROM_PARENT, cover, Root(), 0, 0, 1024, 768, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_BACK_PIXEL, &white);
    xcb_map_window(painter_, cover);
    Flush();
    free(xcb_get_input_focus_reply(painter_, xcb_get_input_focus(painter_), nullptr));
    xcb_destroy_window(painter_, cover);
    Flush();
    EXPECT_TRUE(ShowsImage(image, 64, 48));
}

TEST_F(LiveWindow, ALostServerAsksToCloseOnce) {
    ShowAndWait();
    server_->Stop();
    EXPECT_TRUE(PumpUntil([&] { return sink_.closes == 1; }));
    window_->Pump();
    EXPECT_EQ(sink_.closes, 1);
    EXPECT_FALSE(window_->IsVisible());
    // Drawing into a window that is gone does nothing, and does not block.
    std::vector<uint32_t> image(64 * 48);
    window_->Present({reinterpret_cast<const uint8_t*>(image.data()), 64 * 4, 64, 48});
    window_->WaitForVerticalBlank();
}

TEST_F(LiveWindow, WrapsAToolkitWindowWithoutOwningIt) {
    const xcb_window_t foreign = xcb_generate_id(painter_);
    xcb_create_window(painter_, XCB_COPY_FROM_PARENT, foreign, Root(), 0, 0, 120, 90, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, 0, nullptr);
    xcb_map_window(painter_, foreign);
    Flush();
    free(xcb_get_input_focus_reply(painter_, xcb_get_input_focus(painter_), nullptr));
    {
        auto wrapped = host_->Windows().WrapNative(foreign);
        ASSERT_TRUE(wrapped);
        uint32_t width = 0;
        uint32_t height = 0;
        wrapped->GetClientSize(width, height);
        EXPECT_EQ(width, 120u);
        EXPECT_EQ(height, 90u);
        EXPECT_TRUE(wrapped->IsVisible());
        std::vector<uint32_t> image(120 * 90, 0x00123456);
        wrapped->Present({reinterpret_cast<const uint8_t*>(image.data()), 120 * 4, 120, 90});
        bool shown = false;
        for (int i = 0; i < 400 && !shown; ++i) {
            std::vector<uint32_t> words = Read(foreign, 0, 0, 120, 90);
            shown = !words.empty() && (words[0] & 0x00FFFFFF) == 0x123456 && (words.back() & 0x00FFFFFF) == 0x123456;
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(shown);
    }
    // Still there after the wrapper went.
    auto* geometry = xcb_get_geometry_reply(painter_, xcb_get_geometry(painter_, foreign), nullptr);
    EXPECT_NE(geometry, nullptr);
    std::free(geometry);
    EXPECT_FALSE(host_->Windows().WrapNative(0));
}

class LiveWindowWithoutShm : public LiveWindow {
protected:
    std::vector<std::string> ServerArguments() const override { return {"-extension", "MIT-SHM"}; }
};

TEST_F(LiveWindowWithoutShm, PresentStillShowsTheImage) {
    ShowAndWait();
    EXPECT_FALSE(window_->Presenter().UsesSharedMemory());
    std::vector<uint32_t> image(64 * 48);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint32_t>(i * 0x030201u) & 0x00FFFFFFu;
    window_->Present({reinterpret_cast<const uint8_t*>(image.data()), 64 * 4, 64, 48});
    EXPECT_TRUE(ShowsImage(image, 64, 48));
    platform::PresentationStorage storage;
    EXPECT_FALSE(window_->OfferStorage(64, 48, storage)) << "nothing to share with the server";
}

}  // namespace
}  // namespace x11test
