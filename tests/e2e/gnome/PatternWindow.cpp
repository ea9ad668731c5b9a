#include "PatternWindow.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cstring>

namespace gnome_test {

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

}  // namespace

uint32_t PatternWindow::PatternAt(uint32_t x, uint32_t y) {
    // Blocks of 64 pixels, every one another colour, channels 40..199,
    // with a fine ripple so that no scaled copy of it matches it anywhere
    // along a whole line.
    const uint32_t block = (x / 64) * 131 + (y / 64) * 71 + 17;
    const uint32_t r = 40 + (block * 37) % 150 + (x % 3) * 5;
    const uint32_t g = 40 + (block * 83) % 150 + (y % 5) * 2;
    const uint32_t b = 40 + (block * 59) % 160;
    return r << 16 | g << 8 | b;
}

PatternWindow::~PatternWindow() {
    if (connection_ != nullptr) xcb_disconnect(connection_);
}

bool PatternWindow::Show(uint32_t width, uint32_t height, std::string& failure) {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) {
        failure = "no X display (mutter's XWayland)";
        return false;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    depth_ = screen->root_depth;
    window_ = xcb_generate_id(connection_);
    const uint32_t values[] = {screen->black_pixel};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, uint16_t(width),
                      uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      values);
    const xcb_atom_t type = Atom(connection_, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktop = Atom(connection_, "_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, type, XCB_ATOM_ATOM, 32, 1, &desktop);
    // Where and how large, as the user asked (WM_NORMAL_HINTS: flags, x, y, w, h, ...).
    uint32_t hints[18] = {};
    hints[0] = 1 | 2 | 16 | 32;  // USPosition, USSize, PMinSize, PMaxSize
    hints[3] = width;
    hints[4] = height;
    hints[5] = hints[7] = width;
    hints[6] = hints[8] = height;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    gc_ = xcb_generate_id(connection_);
    xcb_create_gc(connection_, gc_, window_, 0, nullptr);
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
    // Painted once it is mapped; a desktop window keeps its contents.
    for (int i = 0; i < 100; ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window_), nullptr);
        const bool viewable = a != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        if (viewable) break;
        struct timespec pause{0, 20'000'000};
        nanosleep(&pause, nullptr);
    }
    std::vector<uint32_t> pixels(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) pixels[size_t(y) * width + x] = PatternAt(x, y);
    }
    Put(0, 0, width, height, pixels);
    return true;
}

void PatternWindow::Put(int32_t x, int32_t y, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
    // In strips that fit a request without BIG-REQUESTS.
    const uint32_t rows = std::max<uint32_t>(1, 60000 / (width * 4));
    for (uint32_t top = 0; top < height; top += rows) {
        const uint32_t n = std::min(rows, height - top);
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, uint16_t(width), uint16_t(n), int16_t(x),
                      int16_t(y + int32_t(top)), 0, depth_, n * width * 4,
                      reinterpret_cast<const uint8_t*>(&pixels[size_t(top) * width]));
    }
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void PatternWindow::Paint(int32_t x, int32_t y, uint32_t width, uint32_t height, uint32_t colour) {
    xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t rect{int16_t(x), int16_t(y), uint16_t(width), uint16_t(height)};
    xcb_poly_fill_rectangle(connection_, window_, gc_, 1, &rect);
    xcb_flush(connection_);
}

void PatternWindow::Fill(int32_t x, int32_t y, uint32_t width, uint32_t height, uint32_t colour) {
    Put(x, y, width, height, std::vector<uint32_t>(size_t{width} * height, colour));
}

}  // namespace gnome_test
