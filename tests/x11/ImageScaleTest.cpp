// Nearest-neighbour fitting of presented images into the window.
#include <gtest/gtest.h>

#include <cstring>

#include "hosts/toolkit/ImageScale.h"

namespace {

std::vector<uint32_t> Scaled(const std::vector<uint32_t>& source, uint32_t sw, uint32_t sh, uint32_t sourcePitch,
                          uint32_t tw, uint32_t th) {
    std::vector<uint32_t> target(size_t{tw} * th, 0xDEADBEEF);
    std::vector<uint32_t> columns;
    platform::toolkit::ScaleImage(reinterpret_cast<const uint8_t*>(source.data()), sourcePitch, sw, sh,
                              reinterpret_cast<uint8_t*>(target.data()), tw * 4, tw, th, columns);
    return target;
}

TEST(ImageScale, SameSizeCopiesRowsAndHonoursThePitch) {
    // 2x2 image in rows of 3 pixels; the third pixel of each row is padding.
    const std::vector<uint32_t> source = {1, 2, 99, 3, 4, 99};
    EXPECT_EQ(Scaled(source, 2, 2, 12, 2, 2), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST(ImageScale, HalvingAndDoublingSampleAtPixelCentres) {
    const std::vector<uint32_t> four = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(Scaled(four, 4, 4, 16, 2, 2), (std::vector<uint32_t>{6, 8, 14, 16}));
    const std::vector<uint32_t> two = {1, 2, 3, 4};
    EXPECT_EQ(Scaled(two, 2, 2, 8, 4, 2), (std::vector<uint32_t>{1, 1, 2, 2, 3, 3, 4, 4}));
}

TEST(ImageScale, EmptySourceClearsTheTarget) {
    EXPECT_EQ(Scaled({}, 0, 0, 0, 2, 1), (std::vector<uint32_t>{0, 0}));
}

}  // namespace
