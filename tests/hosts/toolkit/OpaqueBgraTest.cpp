// Peers' images into frames: every byte order, rows written bottom first,
// flipped columns, rectangles mapped the same way, and change detection.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/toolkit/ChangedTiles.h"
#include "hosts/toolkit/OpaqueBgra.h"

namespace platform::toolkit {
namespace {

constexpr uint32_t kWidth = 4;
constexpr uint32_t kHeight = 3;

// Buffer pixel (x, y) holds bytes {x, y, 0x80 + x, 0x10}: which pixel landed
// where, and whether red and blue were swapped, can be read off the frame.
std::vector<uint8_t> NumberedBuffer(uint32_t stride) {
    std::vector<uint8_t> bytes(size_t{stride} * kHeight, 0xEE);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            uint8_t* pixel = &bytes[y * stride + x * 4];
            pixel[0] = static_cast<uint8_t>(x);
            pixel[1] = static_cast<uint8_t>(y);
            pixel[2] = static_cast<uint8_t>(0x80 + x);
            pixel[3] = 0x10;
        }
    }
    return bytes;
}

TEST(OpaqueBgra, CopiesEachLayoutToThePixelsOfTheFrame) {
    struct Case {
        const char* name;
        ByteOrder order;
        bool rowsFlipped;
        bool columnsFlipped;
    };
    const Case cases[] = {
        {"bgrx", ByteOrder::BGRX, false, false},           {"rgbx", ByteOrder::RGBX, false, false},
        {"xrgb", ByteOrder::XRGB, false, false},           {"xbgr", ByteOrder::XBGR, false, false},
        {"y-inverted", ByteOrder::BGRX, true, false},      {"flipped columns", ByteOrder::BGRX, false, true},
        {"both, rgbx", ByteOrder::RGBX, true, true},
    };
    const uint32_t stride = kWidth * 4 + 8;
    const std::vector<uint8_t> buffer = NumberedBuffer(stride);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> frame(kWidth * 4 * kHeight, 0);
        const SourceImage image{{buffer.data(), stride, kWidth, kHeight}, c.order, c.rowsFlipped, c.columnsFlipped};
        CopyOpaque(image, RECT{1, 0, 4, 3}, PixelBlock{frame.data(), kWidth * 4, kWidth, kHeight});
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                const uint8_t* pixel = &frame[(y * kWidth + x) * 4];
                if (x == 0) {
                    EXPECT_EQ(pixel[3], 0) << "outside the rectangle";
                    continue;
                }
                const uint32_t fromX = c.columnsFlipped ? kWidth - 1 - x : x;
                const uint32_t fromY = c.rowsFlipped ? kHeight - 1 - y : y;
                // Where blue, green and red were in the source pixel.
                const uint8_t* source = &buffer[fromY * stride + fromX * 4];
                const int at[4][3] = {{0, 1, 2}, {2, 1, 0}, {3, 2, 1}, {1, 2, 3}};
                const int* index = at[static_cast<int>(c.order)];
                EXPECT_EQ(pixel[0], source[index[0]]) << x << "," << y;
                EXPECT_EQ(pixel[1], source[index[1]]) << x << "," << y;
                EXPECT_EQ(pixel[2], source[index[2]]) << x << "," << y;
                EXPECT_EQ(pixel[3], 0xFF) << "opaque";
            }
        }
    }
}

TEST(OpaqueBgra, MapsDamageAsThePixelsAreMapped) {
    struct Case {
        const char* name;
        bool rowsFlipped;
        bool columnsFlipped;
        RECT damage;
        RECT expected;
    };
    const Case cases[] = {
        {"plain", false, false, {1, 0, 3, 1}, {1, 0, 3, 1}},
        {"y-inverted", true, false, {1, 0, 3, 1}, {1, 2, 3, 3}},
        {"flipped columns", false, true, {0, 1, 1, 3}, {3, 1, 4, 3}},
        {"clipped to the frame", false, false, {2, 1, 100, 100}, {2, 1, 4, 3}},
        {"outside", false, false, {10, 10, 20, 20}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SourceImage image{{nullptr, kWidth * 4, kWidth, kHeight}, ByteOrder::BGRX, c.rowsFlipped, c.columnsFlipped};
        const RECT mapped = SourceRectToTarget(image, c.damage);
        EXPECT_EQ(mapped.left, c.expected.left);
        EXPECT_EQ(mapped.top, c.expected.top);
        EXPECT_EQ(mapped.right, c.expected.right);
        EXPECT_EQ(mapped.bottom, c.expected.bottom);
    }
}

TEST(OpaqueBgra, CopiesAndReportsOnlyTheTilesThatChangedInsideTheDamage) {
    constexpr uint32_t width = 207;  // a last tile of 15 columns
    constexpr uint32_t height = 40;
    struct Case {
        const char* name;
        ByteOrder order;
        bool columnsFlipped;
    };
    const Case cases[] = {{"bgrx", ByteOrder::BGRX, false}, {"rgbx, flipped columns", ByteOrder::RGBX, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opaque in the frame, not in the buffer: alpha alone is no change.
        std::vector<uint8_t> buffer(width * 4 * height);
        for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i % 4 == 3 ? 0 : i * 7);
        std::vector<uint8_t> frame(buffer.size());
        const SourceImage image{{buffer.data(), width * 4, width, height}, c.order, false, c.columnsFlipped};
        const PixelBlock target{frame.data(), width * 4, width, height};
        const RECT whole{0, 0, LONG(width), LONG(height)};
        CopyOpaque(image, whole, target);

        // Two changes in one column of tiles (the first tile's two rows
        // apart: the lower must be copied too), one in a corner; the
        // buffer's columns are the frame's mirrored when flipped.
        const auto touch = [&](uint32_t x, uint32_t y) {
            const uint32_t column = c.columnsFlipped ? width - 1 - x : x;
            buffer[(y * width + column) * 4 + 1] ^= 0x5A;
        };
        touch(70, 5);
        touch(120, 15);
        touch(100, 20);
        touch(206, 39);
        std::vector<RECT> changed;
        ChangedTileScratch scratch;
        CopyChangedTiles(image, whole, target, changed, scratch);
        ASSERT_EQ(changed.size(), 2u);
        EXPECT_EQ(changed[0].left, 64);
        EXPECT_EQ(changed[0].top, 0);
        EXPECT_EQ(changed[0].right, 128);
        EXPECT_EQ(changed[0].bottom, 32);
        EXPECT_EQ(changed[1].left, 192);
        EXPECT_EQ(changed[1].top, 32);
        EXPECT_EQ(changed[1].right, 207);
        EXPECT_EQ(changed[1].bottom, 40);

        // The frame now holds the buffer: a full copy finds nothing new.
        std::vector<uint8_t> copied(frame.size());
        CopyOpaque(image, whole, PixelBlock{copied.data(), width * 4, width, height});
        EXPECT_EQ(copied, frame);
        changed.clear();
        CopyChangedTiles(image, whole, target, changed, scratch);
        EXPECT_TRUE(changed.empty());

        // One pixel at every column of the last, partly filled tile: each
        // is found and copied.
        for (uint32_t x = 192; x < width; ++x) {
            SCOPED_TRACE(x);
            touch(x, 38);
            changed.clear();
            CopyChangedTiles(image, whole, target, changed, scratch);
            ASSERT_EQ(changed.size(), 1u);
            EXPECT_EQ(changed[0].left, 192);
            EXPECT_EQ(changed[0].top, 32);
            EXPECT_EQ(changed[0].right, 207);
            CopyOpaque(image, whole, PixelBlock{copied.data(), width * 4, width, height});
            EXPECT_EQ(copied, frame);
        }
    }
}

}  // namespace
}  // namespace platform::toolkit
