// A fixture for tests on a private headless sway: two 1024 x 768 outputs side
// by side, the left one a solid red, the right one a solid grey, and helpers
// that wait for what grim reads back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HeadlessCompositor.h"
#include "hosts/wayland/WaylandWindow.h"

namespace waylandtest {

inline constexpr Area kLeftOutput{0, 0, 1024, 768};
inline constexpr Area kRightOutput{1024, 0, 2048, 768};
inline constexpr Area kDesktop{0, 0, 2048, 768};
inline constexpr uint32_t kLeftColour = 0xC03030;
inline constexpr uint32_t kRightColour = 0x808080;

// A B8G8R8A8 image whose pixel (x, y) is `colourAt(x, y)` (0xRRGGBB), opaque.
std::vector<uint8_t> PatternImage(uint32_t width, uint32_t height,
                                  const std::function<uint32_t(uint32_t x, uint32_t y)>& colourAt);
// One solid image of 0xRRGGBB.
std::vector<uint8_t> SolidImage(uint32_t width, uint32_t height, uint32_t colour);

class SwayDesktop : public ::testing::Test {
protected:
    // Long enough for a sanitizer build's first frames; passing runs take far less.
    static constexpr std::chrono::seconds kDeadline{20};

    void SetUp() override;

    bool Command(const std::string& command) { return compositor_->Command(command); }
    // True once grim shows `colour` at every corner of `area` within the deadline.
    bool WaitForColour(const Area& area, uint32_t colour);
    static void Pause();
    // A floating window of ours showing `image` (B8G8R8A8, the area's size) at `area`.
    std::unique_ptr<platform::wayland::WaylandWindow> PaintWindow(const Area& area, const std::vector<uint8_t>& image,
                                                                  const std::string& title);

    std::unique_ptr<HeadlessCompositor> compositor_;
};

}  // namespace waylandtest
