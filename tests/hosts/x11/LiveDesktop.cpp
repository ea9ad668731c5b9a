#include "LiveDesktop.h"

#include <cstdlib>

namespace x11test {

void LiveDesktop::SetUp() {
    if (!ProgramOnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    server_ = std::make_unique<XvfbServer>(ScreenSpec(), ServerArguments());
    ASSERT_TRUE(server_->Running()) << "Xvfb did not start";
    host_ = platform::x11::X11Host::Open(server_->Display());
    ASSERT_TRUE(host_) << "no connection to " << server_->Display();
    painter_ = xcb_connect(server_->Display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(painter_), 0);
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(painter_)).data;
    gc_ = xcb_generate_id(painter_);
    const uint32_t noExposures = 0;
    xcb_create_gc(painter_, gc_, screen_->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    // Paint under every window, as a desktop background would be.
    const uint32_t subwindowsToo = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    xcb_change_gc(painter_, gc_, XCB_GC_SUBWINDOW_MODE, &subwindowsToo);
}

void LiveDesktop::TearDown() {
    if (painter_ != nullptr) xcb_disconnect(painter_);
    host_.reset();
    server_.reset();
}

void LiveDesktop::Xrandr(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"xrandr"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(RunTool(server_->Display(), command), 0);
}

void LiveDesktop::SplitIntoTwoMonitors() {
    // Giving the one output to "left" retires the automatic whole-screen monitor.
    Xrandr({"--setmonitor", "left", "1280/338x800/211+0+0", "screen"});
    Xrandr({"--setmonitor", "right", "1280/338x800/211+1280+0", "none"});
}

void LiveDesktop::FillRect(xcb_drawable_t drawable, int16_t x, int16_t y, uint16_t w, uint16_t h, uint32_t color) {
    xcb_change_gc(painter_, gc_, XCB_GC_FOREGROUND, &color);
    const xcb_rectangle_t rect{x, y, w, h};
    xcb_poly_fill_rectangle(painter_, drawable, gc_, 1, &rect);
    xcb_flush(painter_);
}

void LiveDesktop::PaintPattern(int16_t x, int16_t y, uint16_t w, uint16_t h) {
    std::vector<uint32_t> rows(size_t{w} * h);
    for (uint32_t row = 0; row < h; ++row) {
        for (uint32_t column = 0; column < w; ++column) {
            rows[size_t{row} * w + column] = ((column * 7) & 0xFF) | (((row * 13) & 0xFF) << 8) |
                                             (((column + row) * 3 & 0xFF) << 16);
        }
    }
    // In bands, to stay within the request size.
    const uint16_t band = 64;
    for (uint16_t top = 0; top < h; top += band) {
        const uint16_t rowsNow = std::min<uint16_t>(band, static_cast<uint16_t>(h - top));
        xcb_put_image(painter_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, gc_, w, rowsNow, x,
                      static_cast<int16_t>(y + top), 0, screen_->root_depth, uint32_t{w} * rowsNow * 4,
                      reinterpret_cast<const uint8_t*>(rows.data() + size_t{top} * w));
    }
    xcb_flush(painter_);
}

std::vector<uint32_t> LiveDesktop::Read(xcb_drawable_t drawable, int16_t x, int16_t y, uint16_t w, uint16_t h) {
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        painter_, xcb_get_image(painter_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, w, h, ~0u), nullptr);
    std::vector<uint32_t> words;
    if (reply == nullptr) return words;
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply));
    words.assign(data, data + size_t{w} * h);
    std::free(reply);
    return words;
}

FrameImage::FrameImage(platform::IHostDuplication& duplication) {
    duplication.GetFrameSize(width, height);
    pixels.assign(size_t{width} * height, 0);
    target = platform::PixelBlock{reinterpret_cast<uint8_t*>(pixels.data()), width * 4, width, height};
}

std::vector<uint32_t> FrameImage::Area(const RECT& r) const {
    std::vector<uint32_t> words;
    for (LONG y = r.top; y < r.bottom; ++y) {
        for (LONG x = r.left; x < r.right; ++x) words.push_back(At(x, y));
    }
    return words;
}

}  // namespace x11test

// libxcb keeps a special-event registration it was asked to drop once the
// connection has failed (it returns early on the error), so a window whose
// server died leaks that one block. Not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:xcb_register_for_special_xge\n"; }
