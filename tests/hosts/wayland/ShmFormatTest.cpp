// Screen-copy buffers as images: which wl_shm formats we read, in which
// byte order each lies in memory, and a buffer turned upright where it lies.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/wayland/WaylandFrameCopy.h"
#include "hosts/wayland/WaylandProtocols.h"

namespace platform::wayland {
namespace {

TEST(ShmFormat, ReadsThe32BitFormatsInTheirByteOrder) {
    struct Case {
        uint32_t format;
        bool readable;
        toolkit::ByteOrder order;
    };
    const Case cases[] = {
        {WL_SHM_FORMAT_ARGB8888, true, toolkit::ByteOrder::BGRX},
        {WL_SHM_FORMAT_XRGB8888, true, toolkit::ByteOrder::BGRX},
        {WL_SHM_FORMAT_ABGR8888, true, toolkit::ByteOrder::RGBX},
        {WL_SHM_FORMAT_XBGR8888, true, toolkit::ByteOrder::RGBX},
        {WL_SHM_FORMAT_RGB565, false, {}},
        {WL_SHM_FORMAT_XRGB2101010, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(ShmFormatReadable(c.format), c.readable);
        // Only what lies as B, G, R can be a frame texture's own storage.
        EXPECT_EQ(ShmFormatIsBgrx(c.format), c.readable && c.order == toolkit::ByteOrder::BGRX);
        if (!c.readable) continue;
        const toolkit::SourceImage image = ShmFrameImage(ConstPixelBlock{nullptr, 16, 4, 4}, c.format, true, false);
        EXPECT_EQ(image.order, c.order);
        EXPECT_TRUE(image.rowsFlipped);
        EXPECT_FALSE(image.columnsFlipped);
        EXPECT_EQ(image.rowPitch, 16u);
    }
}

TEST(ShmFormat, RowsTurnUprightInPlaceAndThePaddingStaysUntouched) {
    for (const uint32_t height : {1u, 2u, 5u}) {
        SCOPED_TRACE(height);
        constexpr uint32_t kWidth = 3;
        constexpr uint32_t kPitch = kWidth * 4 + 8;
        std::vector<uint8_t> pixels(size_t{kPitch} * height);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t i = 0; i < kPitch; ++i) pixels[y * kPitch + i] = uint8_t(i < kWidth * 4 ? y * 16 + i : 0xEE);
        }
        FlipRowsInPlace(PixelBlock{pixels.data(), kPitch, kWidth, height});
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t i = 0; i < kPitch; ++i) {
                const uint8_t expected = uint8_t(i < kWidth * 4 ? (height - 1 - y) * 16 + i : 0xEE);
                ASSERT_EQ(pixels[y * kPitch + i], expected) << "row " << y << " byte " << i;
            }
        }
    }
}

}  // namespace
}  // namespace platform::wayland
