// Server images into frame storage: the padding byte becomes opaque alpha,
// colours stay, and nothing outside the target rectangle is touched, for
// widths that do and do not fill the wide steps of the copy, with ordinary
// and streaming stores (whose aligned steps start anywhere in a row).
#include <gtest/gtest.h>

#include <vector>

#include "hosts/x11/X11ImageReader.h"

namespace {

TEST(OpaqueRows, CopiesIntoTheRectangleWithOpaqueAlpha) {
    constexpr uint32_t kTargetWidth = 16;
    constexpr uint32_t kTargetHeight = 5;
    for (const bool streaming : {false, true}) {
        for (uint32_t width : {1u, 3u, 4u, 5u, 8u, 11u, 13u}) {
            SCOPED_TRACE(testing::Message() << "width " << width << (streaming ? ", streaming" : ""));
            constexpr uint32_t kHeight = 3;
            std::vector<uint32_t> source(size_t{width} * kHeight);
            for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint32_t>(0x00102030u + i * 0x01010101u);
            std::vector<uint32_t> target(size_t{kTargetWidth} * kTargetHeight, 0x12345678u);
            const RECT at{2, 1, LONG(2 + width), 1 + LONG(kHeight)};
            const platform::PixelBlock frame{reinterpret_cast<uint8_t*>(target.data()), kTargetWidth * 4,
                                                  kTargetWidth, kTargetHeight};
            platform::x11::CopyOpaqueRows(reinterpret_cast<const uint8_t*>(source.data()), width, kHeight, at, frame,
                                          streaming);
            for (uint32_t y = 0; y < kTargetHeight; ++y) {
                for (uint32_t x = 0; x < kTargetWidth; ++x) {
                    const bool inside = x >= 2 && x < 2 + width && y >= 1 && y < 1 + kHeight;
                    const uint32_t expected =
                        inside ? (source[size_t{y - 1} * width + (x - 2)] | 0xFF000000u) : 0x12345678u;
                    ASSERT_EQ(target[size_t{y} * kTargetWidth + x], expected) << "at " << x << ", " << y;
                }
            }
        }
    }
}

}  // namespace
