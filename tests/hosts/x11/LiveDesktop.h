// A fixture for tests on a live X server: a fresh Xvfb per test, the X11 host
// on it, and a plain client that paints on and reads back the screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "XvfbServer.h"
#include "hosts/x11/X11Host.h"

namespace x11test {

class LiveDesktop : public ::testing::Test {
protected:
    // Screen size and extra Xvfb arguments; override before SetUp runs.
    virtual std::string ScreenSpec() const { return "2560x800x24"; }
    virtual std::vector<std::string> ServerArguments() const { return {}; }

    void SetUp() override;
    void TearDown() override;

    // Two monitors side by side: "left" (0..1279) and "right" (1280..2559).
    void SplitIntoTwoMonitors();
    void Xrandr(const std::vector<std::string>& arguments);
    void FillRect(xcb_drawable_t drawable, int16_t x, int16_t y, uint16_t w, uint16_t h, uint32_t color);
    // A pattern whose every pixel differs from its neighbours'.
    void PaintPattern(int16_t x, int16_t y, uint16_t w, uint16_t h);
    // BGRX words of the area, as the server has it now.
    std::vector<uint32_t> Read(xcb_drawable_t drawable, int16_t x, int16_t y, uint16_t w, uint16_t h);
    xcb_window_t Root() const { return screen_->root; }
    void Flush() { xcb_flush(painter_); }

    std::unique_ptr<XvfbServer> server_;
    std::shared_ptr<platform::x11::X11Host> host_;
    xcb_connection_t* painter_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_gcontext_t gc_ = 0;
};

// The frame target of a duplication: the previous image, updated in place.
struct FrameImage {
    explicit FrameImage(platform::IHostDuplication& duplication);
    uint32_t At(LONG x, LONG y) const { return pixels[size_t(y) * width + size_t(x)]; }
    std::vector<uint32_t> Area(const RECT& r) const;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
    platform::PixelBlock target;
};

}  // namespace x11test
