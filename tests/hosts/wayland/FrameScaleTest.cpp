// Frames of an output less dense than the desktop: magnified, and only
// where the copy changed.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hosts/wayland/WaylandFrameScale.h"

namespace platform::wayland {
namespace {

uint32_t PixelAt(const PixelBlock& block, uint32_t x, uint32_t y) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, block.data + size_t{y} * block.rowPitch + size_t{x} * 4, 4);
    return pixel;
}

// Source pixel (x, y) holds x << 8 | y.
void Number(WaylandFrameScale& scale, uint32_t width, uint32_t height) {
    const PixelBlock source = scale.Source();
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t pixel = x << 8 | y;
            std::memcpy(source.data + size_t{y} * source.rowPitch + size_t{x} * 4, &pixel, 4);
        }
    }
}

TEST(WaylandFrameScale, AWholeMagnificationRepeatsEveryPixelExactly) {
    WaylandFrameScale scale(4, 3, 8, 6);
    Number(scale, 4, 3);
    std::vector<uint8_t> storage(8 * 6 * 4, 0);
    const PixelBlock target{storage.data(), 8 * 4, 8, 6};
    const RECT whole = scale.TargetRect(RECT{0, 0, 4, 3});
    EXPECT_EQ(whole.right, 8);
    EXPECT_EQ(whole.bottom, 6);
    scale.Scale(whole, target);
    for (uint32_t y = 0; y < 6; ++y) {
        for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(PixelAt(target, x, y), (x / 2) << 8 | (y / 2));
    }
}

TEST(WaylandFrameScale, AChangeCoversExactlyTheFramePixelsThatSampleIt) {
    struct Case {
        uint32_t source;
        uint32_t target;
    };
    // Whole, fractional (1.5, and the 1.5006 of sway's 1706-unit panel at 1.5), and none.
    const Case cases[] = {{4, 8}, {6, 9}, {1920, 2881}, {5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        WaylandFrameScale scale(c.source, 1, c.target, 1);
        Number(scale, c.source, 1);
        std::vector<uint8_t> storage(size_t{c.target} * 4, 0);
        const PixelBlock target{storage.data(), c.target * 4, c.target, 1};
        scale.Scale(scale.TargetRect(RECT{0, 0, static_cast<LONG>(c.source), 1}), target);
        // Every source column's rectangle holds exactly the frame columns showing it.
        LONG covered = 0;
        for (LONG column = 0; column < static_cast<LONG>(c.source); ++column) {
            const RECT rect = scale.TargetRect(RECT{column, 0, column + 1, 1});
            ASSERT_EQ(rect.left, covered);
            ASSERT_GT(rect.right, rect.left);
            for (LONG x = rect.left; x < rect.right; ++x) {
                ASSERT_EQ(PixelAt(target, static_cast<uint32_t>(x), 0) >> 8, static_cast<uint32_t>(column));
            }
            covered = rect.right;
        }
        EXPECT_EQ(covered, static_cast<LONG>(c.target));
    }
}

TEST(WaylandFrameScale, OnlyTheChangedPartOfTheFrameIsWritten) {
    WaylandFrameScale scale(4, 4, 8, 8);
    Number(scale, 4, 4);
    std::vector<uint8_t> storage(8 * 8 * 4, 0xAB);
    const PixelBlock target{storage.data(), 8 * 4, 8, 8};
    const RECT rect = scale.TargetRect(RECT{1, 2, 2, 3});
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.top, 4);
    EXPECT_EQ(rect.right, 4);
    EXPECT_EQ(rect.bottom, 6);
    scale.Scale(rect, target);
    EXPECT_EQ(PixelAt(target, 2, 4), 1u << 8 | 2);
    EXPECT_EQ(PixelAt(target, 3, 5), 1u << 8 | 2);
    EXPECT_EQ(PixelAt(target, 1, 4), 0xABABABABu);
    EXPECT_EQ(PixelAt(target, 4, 5), 0xABABABABu);
    EXPECT_EQ(PixelAt(target, 2, 6), 0xABABABABu);
    // Nothing outside the source gives nothing.
    const RECT none = scale.TargetRect(RECT{4, 0, 6, 4});
    EXPECT_EQ(none.right - none.left, 0);
}

}  // namespace
}  // namespace platform::wayland
