#include "SwayDesktop.h"

#include <thread>

namespace waylandtest {

void SwayDesktop::SetUp() {
    compositor_ = std::make_unique<HeadlessCompositor>();
    if (!compositor_->Running()) GTEST_SKIP() << compositor_->Problem();
    ASSERT_TRUE(Command("output HEADLESS-1 mode 1024x768 pos 0 0 bg #c03030 solid_color"));
    ASSERT_TRUE(Command("create_output"));
    ASSERT_TRUE(Command("output HEADLESS-2 mode 1024x768 pos 1024 0 bg #808080 solid_color"));
    // The pointer parked where no test looks: the compositor draws it into every frame.
    ASSERT_TRUE(Command("seat seat0 cursor set 1020 764"));
    ASSERT_TRUE(WaitForColour(Area{0, 0, 1000, 740}, kLeftColour));
    ASSERT_TRUE(WaitForColour(kRightOutput, kRightColour));
}

std::vector<uint8_t> PatternImage(uint32_t width, uint32_t height,
                                  const std::function<uint32_t(uint32_t x, uint32_t y)>& colourAt) {
    std::vector<uint8_t> pixels(size_t{width} * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t colour = colourAt(x, y);
            uint8_t* pixel = &pixels[(size_t{y} * width + x) * 4];
            pixel[0] = static_cast<uint8_t>(colour);
            pixel[1] = static_cast<uint8_t>(colour >> 8);
            pixel[2] = static_cast<uint8_t>(colour >> 16);
            pixel[3] = 0xFF;
        }
    }
    return pixels;
}

std::vector<uint8_t> SolidImage(uint32_t width, uint32_t height, uint32_t colour) {
    return PatternImage(width, height, [colour](uint32_t, uint32_t) { return colour; });
}

std::unique_ptr<platform::wayland::WaylandWindow> SwayDesktop::PaintWindow(const Area& area,
                                                                           const std::vector<uint8_t>& image,
                                                                           const std::string& title) {
    platform::HostWindowParams params;
    params.title = std::wstring(title.begin(), title.end());
    params.clientWidth = static_cast<uint32_t>(area.Width());
    params.clientHeight = static_cast<uint32_t>(area.Height());
    auto window = platform::wayland::WaylandWindow::Create(compositor_->Socket(), params, 60);
    if (!window) return nullptr;
    window->Show(true);
    window->Present({image.data(), params.clientWidth * 4, params.clientWidth, params.clientHeight});
    const std::string place = "[title=\"^" + title + "$\"] move absolute position " + std::to_string(area.left) +
                              " " + std::to_string(area.top);
    if (!compositor_->CommandWhenReady(place, kDeadline)) return nullptr;
    window->Pump();
    return window;
}

void SwayDesktop::Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

bool SwayDesktop::WaitForColour(const Area& area, uint32_t colour) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    do {
        if (auto image = compositor_->Grab(area)) {
            const uint32_t right = image->width - 1;
            const uint32_t bottom = image->height - 1;
            if (image->At(0, 0) == colour && image->At(right, 0) == colour && image->At(0, bottom) == colour &&
                image->At(right, bottom) == colour) {
                return true;
            }
        }
        Pause();
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace waylandtest
