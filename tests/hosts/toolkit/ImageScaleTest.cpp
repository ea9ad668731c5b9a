// Nearest-neighbour fitting of images into another size: presented images
// into the window, stream buffers into their output.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/toolkit/ImageScale.h"

namespace platform::toolkit {
namespace {

std::vector<uint32_t> Scaled(const std::vector<uint32_t>& source, uint32_t sw, uint32_t sh, uint32_t sourcePitch,
                             uint32_t tw, uint32_t th, ByteOrder order = ByteOrder::BGRX) {
    std::vector<uint32_t> target(size_t{tw} * th, 0xDEADBEEF);
    std::vector<uint32_t> columns;
    const SourceImage image{{reinterpret_cast<const uint8_t*>(source.data()), sourcePitch, sw, sh}, order};
    ScaleImage(image, PixelBlock{reinterpret_cast<uint8_t*>(target.data()), tw * 4, tw, th}, columns);
    return target;
}

constexpr uint32_t kOpaque = 0xFF000000u;

TEST(ImageScale, SameSizeCopiesRowsOpaqueAndHonoursThePitch) {
    // 2x2 image in rows of 3 pixels; the third pixel of each row is padding.
    const std::vector<uint32_t> source = {1, 2, 99, 3, 4, 99};
    EXPECT_EQ(Scaled(source, 2, 2, 12, 2, 2), (std::vector<uint32_t>{kOpaque | 1, kOpaque | 2, kOpaque | 3, kOpaque | 4}));
}

TEST(ImageScale, HalvingAndDoublingSampleAtPixelCentres) {
    std::vector<uint32_t> four(16);
    for (uint32_t i = 0; i < 16; ++i) four[i] = kOpaque | (i + 1);
    EXPECT_EQ(Scaled(four, 4, 4, 16, 2, 2), (std::vector<uint32_t>{kOpaque | 6, kOpaque | 8, kOpaque | 14, kOpaque | 16}));
    const std::vector<uint32_t> two = {kOpaque | 1, kOpaque | 2, kOpaque | 3, kOpaque | 4};
    EXPECT_EQ(Scaled(two, 2, 2, 8, 4, 2), (std::vector<uint32_t>{kOpaque | 1, kOpaque | 1, kOpaque | 2, kOpaque | 2,
                                                                 kOpaque | 3, kOpaque | 3, kOpaque | 4, kOpaque | 4}));
}

TEST(ImageScale, ConvertsTheByteOrderWhileScaling) {
    // One pixel in memory as R=0x11, G=0x22, B=0x33, X=0x00.
    const std::vector<uint32_t> rgbx = {0x00332211u};
    EXPECT_EQ(Scaled(rgbx, 1, 1, 4, 2, 1, ByteOrder::RGBX), (std::vector<uint32_t>{0xFF112233u, 0xFF112233u}));
}

TEST(ImageScale, EmptySourceClearsTheTarget) {
    EXPECT_EQ(Scaled({}, 0, 0, 0, 2, 1), (std::vector<uint32_t>{0, 0}));
}

}  // namespace
}  // namespace platform::toolkit
