// The root's pixel formats: server pixels to our B8G8R8A8 (with the rows'
// padding and either byte order) and back for our windows.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/x11/X11PixelFormat.h"

using platform::x11::X11PixelFormat;

namespace {

std::vector<uint32_t> Grey8Palette() {
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < 256; ++i) palette.push_back(0xFF000000u | i << 16 | i << 8 | i);
    return palette;
}

TEST(PixelFormat, ServerPixelsBecomeOpaqueBgraAndBack) {
    struct Case {
        const char* name;
        X11PixelFormat format;
        std::vector<uint8_t> pixel;  // one server pixel, as stored
        uint32_t bgra;
    };
    const Case cases[] = {
        {"565 lsb, red", X11PixelFormat::Make(16, 32, false, 0xF800, 0x07E0, 0x001F), {0x00, 0xF8}, 0xFFFF0000u},
        {"565 msb, green", X11PixelFormat::Make(16, 32, true, 0xF800, 0x07E0, 0x001F), {0x07, 0xE0}, 0xFF00FF00u},
        {"555, blue", X11PixelFormat::Make(16, 32, false, 0x7C00, 0x03E0, 0x001F), {0x1F, 0x00}, 0xFF0000FFu},
        {"332, white", X11PixelFormat::Make(8, 32, false, 0xE0, 0x1C, 0x03), {0xFF}, 0xFFFFFFFFu},
        {"30-bit", X11PixelFormat::Make(32, 32, false, 0x3FF00000, 0xFFC00, 0x3FF), {0xFF, 0x03, 0x00, 0x00},
         0xFF0000FFu},
        // Colours back to a palette go by 5 bits a channel: a grey at its bin's middle.
        {"grey palette", X11PixelFormat::Make(8, 32, false, 0, 0, 0, Grey8Palette()), {0x84}, 0xFF848484u},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.format.Supported()) << c.name;
        EXPECT_FALSE(c.format.IsBgrx()) << c.name;
        // Three pixels a row: the rows are padded to four bytes.
        std::vector<uint8_t> image;
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column) image.insert(image.end(), c.pixel.begin(), c.pixel.end());
            image.resize(c.format.RowBytes(3) * size_t(row + 1), 0);
        }
        std::vector<uint32_t> frame(4 * 3, 0);
        const platform::PixelBlock target{reinterpret_cast<uint8_t*>(frame.data()), 16, 4, 3};
        c.format.ConvertRows(image.data(), 3, 2, RECT{1, 1, 4, 3}, target);
        EXPECT_EQ(frame[0], 0u) << c.name << ": outside the rectangle";
        EXPECT_EQ(frame[4 + 1], c.bgra) << c.name;
        EXPECT_EQ(frame[8 + 3], c.bgra) << c.name;

        std::vector<uint8_t> back(c.format.RowBytes(1));
        c.format.FromBgra(reinterpret_cast<const uint8_t*>(&c.bgra), 1, back.data());
        EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + c.pixel.size()), c.pixel) << c.name;
    }
}

TEST(PixelFormat, OnlyReadableFormatsAreSupported) {
    EXPECT_TRUE(X11PixelFormat::Make(32, 32, false, 0xFF0000, 0xFF00, 0xFF).IsBgrx());
    EXPECT_FALSE(X11PixelFormat::Make(24, 32, false, 0xFF0000, 0xFF00, 0xFF).Supported()) << "packed 24 bits";
    EXPECT_FALSE(X11PixelFormat::Make(4, 32, false, 0x8, 0x6, 0x1).Supported());
    EXPECT_FALSE(X11PixelFormat::Make(8, 32, false, 0, 0, 0, std::vector<uint32_t>(16)).Supported()) << "short palette";
}

}  // namespace
