// The icon drawn at the sizes the windows and the desktop take: a rounded
// picture on a transparent ground, the window inside it light, the pointer
// on top dark, and the same drawing at every size.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ProjectIcon.h"

namespace {

uint32_t Alpha(uint32_t word) { return word >> 24; }
uint32_t Brightness(uint32_t word) { return (word >> 16 & 0xFF) + (word >> 8 & 0xFF) + (word & 0xFF); }

// The pixel at a place on the drawing's 32 x 32 grid.
uint32_t At(const std::vector<uint32_t>& pixels, uint32_t size, double x, double y) {
    return pixels[size_t(y * size / 32) * size + size_t(x * size / 32)];
}

TEST(ProjectIcon, EverySizeShowsTheSameDrawing) {
    for (uint32_t size : {16u, 22u, 32u, 48u, 64u, 128u, 256u}) {
        const std::vector<uint32_t> pixels = skyrift::DrawProjectIcon(size);
        ASSERT_EQ(pixels.size(), size_t{size} * size) << size;
        // Outside the rounded corners: nothing.
        EXPECT_EQ(Alpha(At(pixels, size, 0.5, 0.5)), 0u) << size;
        EXPECT_EQ(Alpha(At(pixels, size, 31.5, 31.5)), 0u) << size;
        // The sky at the top, the frame of the window, the pointer's body.
        const uint32_t sky = At(pixels, size, 16, 4);
        const uint32_t frame = At(pixels, size, 8.25, 16);
        const uint32_t pointer = At(pixels, size, 21.5, 24);
        for (uint32_t word : {sky, frame, pointer}) {
            EXPECT_EQ(Alpha(word), 255u) << size;
        }
        // The frame is 1.5 of 32 wide: below 32 pixels it blends with the sky.
        if (size >= 32) {
            EXPECT_GT(Brightness(frame), 700u) << size;
        }
        EXPECT_LT(Brightness(pointer), 150u) << size;
        EXPECT_GT(sky & 0xFF, sky >> 16 & 0xFF) << size << ": blue above red";
    }
}

TEST(ProjectIcon, TheWindowHoldsTheDrawingAgain) {
    // The window's inside shows the whole drawing shrunk: its top band is the
    // sky again, darker than the window's own light ground.
    const std::vector<uint32_t> pixels = skyrift::DrawProjectIcon(256);
    const uint32_t nestedSky = At(pixels, 256, 17, 11.5);
    EXPECT_EQ(Alpha(nestedSky), 255u);
    EXPECT_LT(Brightness(nestedSky), Brightness(At(pixels, 256, 9.5, 23.5)));
}

}  // namespace
