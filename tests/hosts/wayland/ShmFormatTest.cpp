// Screen-copy buffers as images: which wl_shm formats we read, and in which
// byte order each lies in memory.
#include <gtest/gtest.h>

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
        if (!c.readable) continue;
        const toolkit::SourceImage image = ShmFrameImage(ConstPixelBlock{nullptr, 16, 4, 4}, c.format, true, false);
        EXPECT_EQ(image.order, c.order);
        EXPECT_TRUE(image.rowsFlipped);
        EXPECT_FALSE(image.columnsFlipped);
        EXPECT_EQ(image.rowPitch, 16u);
    }
}

}  // namespace
}  // namespace platform::wayland
