// A desktop-type X11 window (on mutter's XWayland) under every other window,
// covering the desktop with a pattern of coloured blocks, so that a picture
// that is shifted, squeezed or stale differs from the desktop. Every colour
// is a middle one: the dialogs' near-white stands out from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace gnome_test {

class PatternWindow {
public:
    PatternWindow() = default;
    PatternWindow(const PatternWindow&) = delete;
    PatternWindow& operator=(const PatternWindow&) = delete;
    ~PatternWindow();

    // Shows the pattern over `width` x `height` at the desktop's origin.
    bool Show(uint32_t width, uint32_t height, std::string& failure);
    // Paints a rectangle one colour (0xRRGGBB) and waits until the X server has it.
    void Fill(int32_t x, int32_t y, uint32_t width, uint32_t height, uint32_t colour);
    // The same without waiting: the X server does the painting (for loads).
    void Paint(int32_t x, int32_t y, uint32_t width, uint32_t height, uint32_t colour);
    // The pattern's colour at a desktop pixel.
    static uint32_t PatternAt(uint32_t x, uint32_t y);

private:
    void Put(int32_t x, int32_t y, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    uint8_t depth_ = 24;
};

}  // namespace gnome_test
