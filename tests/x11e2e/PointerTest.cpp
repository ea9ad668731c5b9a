// The viewer draws the pointer in its own shape at its place in the
// stretched desktop, and follows it when it moves.
#include <sstream>

#include "ViewerDesktop.h"

namespace x11e2e {
namespace {

struct Place {
    int16_t x;
    int16_t y;
    bool captured = true;  // false: off the shown output, so not drawn
};

struct PointerCase {
    const char* name;
    std::vector<std::string> arguments;
    Area shown;
    std::vector<Place> places;  // each on a plain part of the wallpaper
};

// Failure messages name the case rather than dumping its bytes.
void PrintTo(const PointerCase& c, std::ostream* out) { *out << c.name; }

bool Red(uint32_t word) {
    return (word >> 16 & 0xFF) >= 0xC0 && (word >> 8 & 0xFF) <= 0x50 && (word & 0xFF) <= 0x50;
}

bool Yellow(uint32_t word) {
    return (word >> 16 & 0xFF) >= 0xC0 && (word >> 8 & 0xFF) >= 0xC0 && (word & 0xFF) <= 0x50;
}

// The smallest area holding every pixel of the colour outside `skipped`;
// empty when there is none.
template <typename IsColour>
Area Bounds(const PixelImage& image, IsColour isColour, const Area& skipped) {
    Area found{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = 0; y < int32_t(image.height); ++y) {
        for (int32_t x = 0; x < int32_t(image.width); ++x) {
            if (x >= skipped.left && x < skipped.right && y >= skipped.top && y < skipped.bottom) continue;
            if (!isColour(image.At(uint32_t(x), uint32_t(y)))) continue;
            found = Area{std::min(found.left, x), std::min(found.top, y), std::max(found.right, x + 1),
                         std::max(found.bottom, y + 1)};
        }
    }
    return found.right < found.left ? Area{} : found;
}

// Filtering softens the edges by up to a pixel.
bool Near(const Area& found, const Area& expected) {
    return std::abs(found.left - expected.left) <= 1 && std::abs(found.top - expected.top) <= 1 &&
           std::abs(found.right - expected.right) <= 1 && std::abs(found.bottom - expected.bottom) <= 1;
}

std::string Describe(const Area& area) {
    std::ostringstream text;
    text << "(" << area.left << ", " << area.top << ")-(" << area.right << ", " << area.bottom << ")";
    return text.str();
}

class Pointer : public ViewerDesktop, public ::testing::WithParamInterface<PointerCase> {
protected:
    ::testing::AssertionResult ShowsPointerAt(const Place& place, const Area& shown) {
        const int32_t half = kPointerSize / 2;
        const Area red = InViewer(Area{place.x, place.y, place.x + kPointerSize, place.y + half}, shown);
        const Area yellow =
            InViewer(Area{place.x, place.y + half, place.x + kPointerSize, place.y + kPointerSize}, shown);
        // The viewer's image of its own window holds a small copy of the pointer too.
        Area nested = InViewer(ViewerWindowArea(), shown);
        nested = Area{nested.left - 2, nested.top - 2, nested.right + 2, nested.bottom + 2};
        Area foundRed;
        Area foundYellow;
        const bool shows = ViewerShows([&](const PixelImage& image) {
            foundRed = Bounds(image, Red, nested);
            foundYellow = Bounds(image, Yellow, nested);
            return Near(foundRed, red) && Near(foundYellow, yellow);
        });
        if (shows) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "red expected at " << Describe(red) << ", found at "
                                             << Describe(foundRed) << "; yellow expected at " << Describe(yellow)
                                             << ", found at " << Describe(foundYellow) << "; " << Diagnostics();
    }

    ::testing::AssertionResult ShowsNoPointer() {
        Area foundRed;
        Area foundYellow;
        const bool shows = ViewerShows([&](const PixelImage& image) {
            foundRed = Bounds(image, Red, Area{});
            foundYellow = Bounds(image, Yellow, Area{});
            return foundRed.Width() == 0 && foundYellow.Width() == 0;
        });
        if (shows) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "red found at " << Describe(foundRed) << ", yellow at "
                                             << Describe(foundYellow) << "; " << Diagnostics();
    }
};

TEST_P(Pointer, DrawnInItsShapeWhereItIs) {
    PaintWallpaper(0);
    SetTwoColourPointer();
    MovePointer(GetParam().places.front().x, GetParam().places.front().y);
    ASSERT_TRUE(StartViewer(GetParam().arguments));
    for (const Place& place : GetParam().places) {
        MovePointer(place.x, place.y);
        EXPECT_TRUE(place.captured ? ShowsPointerAt(place, GetParam().shown) : ShowsNoPointer())
            << "pointer at " << place.x << ", " << place.y;
    }
    SaveScreenshot(std::string("pointer-") + GetParam().name);
    EXPECT_EQ(CloseViewer(), 0) << Diagnostics();
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, Pointer,
    ::testing::Values(PointerCase{"AllOutputs", {}, kWholeDesktop, {{300, 500}, {1700, 200}}},
                      PointerCase{"OutputOne", {"/output", "1"}, kRightMonitor,
                                  {{1300, 300}, {2000, 700}, {300, 500, false}, {1600, 400}}}),
    [](const ::testing::TestParamInfo<PointerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace x11e2e
