// The comparison behind the mirror tests must accept a filtered stretch and
// reject what a wrong mirror would show.
#include <gtest/gtest.h>

#include <cmath>

#include "StretchedImageMatch.h"

namespace x11e2e {
namespace {

// 64 x 32: a left half of 8 x 8 blocks and a plain right half.
PixelImage Desktop() {
    PixelImage image{64, 32, std::vector<uint32_t>(64 * 32)};
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            image.pixels[y * 64 + x] = x < 32 ? ((x / 8 + y / 8) % 2 ? 0xC08040u : 0x204080u) : 0x336699u;
        }
    }
    return image;
}

// `source` shrunk by half, each pixel the mean of its 2 x 2 block, with
// `change` applied to every pixel.
template <typename Change>
PixelImage Halved(const PixelImage& desktop, const Area& source, Change change) {
    PixelImage image{uint32_t(source.Width() / 2), uint32_t(source.Height() / 2), {}};
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            uint32_t word = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < 2; ++dy) {
                    for (uint32_t dx = 0; dx < 2; ++dx) {
                        sum += desktop.At(source.left + 2 * x + dx, source.top + 2 * y + dy) >> shift & 0xFF;
                    }
                }
                word |= (sum + 2) / 4 << shift;
            }
            image.pixels.push_back(change(x, y, word));
        }
    }
    return image;
}

TEST(StretchedImageMatch, AcceptsFilteredStretchesAndRejectsWrongImages) {
    const PixelImage desktop = Desktop();
    const Area whole{0, 0, 64, 32};
    const Area left{0, 0, 32, 32};
    const auto same = [](uint32_t, uint32_t, uint32_t word) { return word; };
    struct Case {
        const char* name;
        PixelImage shown;
        Area source;
        std::vector<Area> ignored;
        bool matches;
    };
    const Case cases[] = {
        {"whole desktop", Halved(desktop, whole, same), whole, {}, true},
        {"one half", Halved(desktop, left, same), left, {}, true},
        {"the other half shown", Halved(desktop, Area{32, 0, 64, 32}, same), left, {}, false},
        {"red and blue swapped",
         Halved(desktop, whole, [](uint32_t, uint32_t, uint32_t w) { return (w & 0xFF) << 16 | (w & 0xFF00) | w >> 16; }),
         whole, {}, false},
        {"shifted by a block",
         Halved(desktop, whole, [&](uint32_t x, uint32_t y, uint32_t w) { return x >= 4 ? desktop.At(2 * x - 8, 2 * y) : w; }),
         whole, {}, false},
        {"one wrong pixel",
         Halved(desktop, whole, [](uint32_t x, uint32_t y, uint32_t w) { return x == 20 && y == 3 ? 0xFFFFFFu : w; }),
         whole, {}, false},
        {"wrong pixel ignored",
         Halved(desktop, whole, [](uint32_t x, uint32_t y, uint32_t w) { return x == 20 && y == 3 ? 0xFFFFFFu : w; }),
         whole, {Area{38, 4, 44, 10}}, true},
        {"off by rounding", Halved(desktop, whole, [](uint32_t, uint32_t, uint32_t w) { return w + 0x020202u; }),
         whole, {}, true},
    };
    for (const Case& c : cases) {
        const StretchMatch match = MatchStretched(desktop, c.source, c.shown, c.ignored, false);
        EXPECT_EQ(match.Matches(), c.matches) << c.name << ": " << match.firstMismatch;
    }
}

TEST(StretchedImageMatch, SourceOutsideTheDesktopNeverMatches) {
    const PixelImage desktop = Desktop();
    const PixelImage shown = Halved(desktop, Area{0, 0, 64, 32}, [](uint32_t, uint32_t, uint32_t w) { return w; });
    EXPECT_FALSE(MatchStretched(desktop, Area{0, 0, 65, 32}, shown, {}, false).Matches());
    EXPECT_FALSE(MatchStretched(desktop, Area{0, 0, 0, 32}, shown, {}, false).Matches());
}

TEST(StretchedPsnr, RatesALinearStretchHighAndAWrongPictureLow) {
    const PixelImage desktop = Desktop();
    const Area whole{0, 0, 64, 32};
    const auto same = [](uint32_t, uint32_t, uint32_t w) { return w; };
    const auto wrongPixel = [](uint32_t x, uint32_t y, uint32_t w) { return x == 20 && y == 3 ? 0xFFFFFFu : w; };
    struct Case {
        const char* name;
        PixelImage shown;
        std::vector<Area> ignored;
        double low;
        double high;
    };
    const Case cases[] = {
        // Halving samples exactly between two pixels: the mean, up to rounding.
        {"the stretch", Halved(desktop, whole, same), {}, 50, INFINITY},
        {"off by two", Halved(desktop, whole, [](uint32_t, uint32_t, uint32_t w) { return w + 0x020202u; }), {},
         41, 43},
        {"one wrong pixel", Halved(desktop, whole, wrongPixel), {}, 20, 35},
        {"wrong pixel ignored", Halved(desktop, whole, wrongPixel), {Area{38, 4, 44, 10}}, 50, INFINITY},
        {"the other half shown", Halved(desktop, Area{32, 0, 64, 32}, same), {}, 0, 20},
    };
    for (const Case& c : cases) {
        const double psnr = StretchedPsnr(desktop, whole, c.shown, c.ignored);
        EXPECT_GE(psnr, c.low) << c.name;
        EXPECT_LE(psnr, c.high) << c.name;
    }
    EXPECT_EQ(StretchedPsnr(desktop, Area{0, 0, 65, 32}, Halved(desktop, whole, same), {}), 0);
}

}  // namespace
}  // namespace x11e2e
