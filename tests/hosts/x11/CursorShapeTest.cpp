// XFIXES cursor images (premultiplied ARGB) become straight-alpha colour shapes.
#include <gtest/gtest.h>

#include "hosts/x11/X11CursorShape.h"

namespace {

TEST(CursorShape, UndoesPremultipliedAlpha) {
    struct PixelCase {
        uint32_t argb;
        uint8_t bgra[4];
    };
    const PixelCase cases[] = {
        {0xFF102030, {0x30, 0x20, 0x10, 0xFF}},  // opaque: unchanged
        {0x00000000, {0, 0, 0, 0}},              // transparent
        {0x80400000, {0, 0, 0x80, 0x80}},        // half alpha doubles the colour
        {0x80808080, {0xFF, 0xFF, 0xFF, 0x80}},  // white at half alpha
        {0x40FF0000, {0, 0, 0xFF, 0x40}},        // an invalid colour above alpha is clamped
    };
    std::vector<uint32_t> image;
    for (const PixelCase& c : cases) image.push_back(c.argb);
    platform::HostPointerShape shape;
    platform::x11::ConvertCursorImage(image.data(), static_cast<uint32_t>(image.size()), 1, 3, 0, shape);
    EXPECT_EQ(shape.info.Type, static_cast<UINT>(DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR));
    EXPECT_EQ(shape.info.Width, image.size());
    EXPECT_EQ(shape.info.Height, 1u);
    EXPECT_EQ(shape.info.Pitch, image.size() * 4);
    EXPECT_EQ(shape.info.HotSpot.x, 3);
    EXPECT_EQ(shape.info.HotSpot.y, 0);
    ASSERT_EQ(shape.bytes.size(), image.size() * 4);
    for (size_t i = 0; i < image.size(); ++i) {
        for (int channel = 0; channel < 4; ++channel) {
            EXPECT_EQ(shape.bytes[i * 4 + channel], cases[i].bgra[channel]) << "pixel " << i << " channel " << channel;
        }
    }
}

TEST(CursorShape, RowsFollowTheImage) {
    const uint32_t image[] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
    platform::HostPointerShape shape;
    platform::x11::ConvertCursorImage(image, 2, 3, 1, 2, shape);
    EXPECT_EQ(shape.info.Pitch, 8u);
    EXPECT_EQ(shape.bytes[2 * 8 + 4], 6);  // last row, second pixel, blue
}

}  // namespace
