// The viewer draws the pointer in its own shape at its place in the
// stretched desktop, and follows it when it moves.
#include <algorithm>
#include <sstream>

#include "ViewerDesktop.h"

namespace x11e2e {
namespace {

struct Place {
    int16_t x;
    int16_t y;
    bool captured = true;  // false: off the shown output, so not drawn
    // Over the viewer's own window: the pointer then lies inside the viewer's
    // picture of itself, beside smaller copies of itself.
    bool overViewer = false;
};

struct PointerCase {
    const char* name;
    std::vector<std::string> arguments;
    Area shown;
    std::vector<Place> places;  // each on a plain part of the wallpaper, or over the viewer
};

// Failure messages name the case rather than dumping its bytes.
void PrintTo(const PointerCase& c, std::ostream* out) { *out << c.name; }

bool Red(uint32_t word) {
    return (word >> 16 & 0xFF) >= 0xC0 && (word >> 8 & 0xFF) <= 0x50 && (word & 0xFF) <= 0x50;
}

bool Yellow(uint32_t word) {
    return (word >> 16 & 0xFF) >= 0xC0 && (word >> 8 & 0xFF) >= 0xC0 && (word & 0xFF) <= 0x50;
}

// The smallest area holding every pixel of the colour inside `within` but
// outside `skipped`; empty when there is none.
template <typename IsColour>
Area Bounds(const PixelImage& image, IsColour isColour, const Area& skipped,
            const Area& within = Area{0, 0, INT32_MAX, INT32_MAX}) {
    Area found{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = std::max(within.top, 0); y < std::min(within.bottom, int32_t(image.height)); ++y) {
        for (int32_t x = std::max(within.left, 0); x < std::min(within.right, int32_t(image.width)); ++x) {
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
        // The viewer's image of its own window holds a small copy of the
        // pointer too: looked at only around the pointer when it is over
        // the viewer, left out otherwise.
        Area nested = InViewer(ViewerWindowArea(), shown);
        nested = Area{nested.left - 2, nested.top - 2, nested.right + 2, nested.bottom + 2};
        Area within{0, 0, INT32_MAX, INT32_MAX};
        if (place.overViewer) {
            within = Area{red.left - half, red.top - half, yellow.right + half, yellow.bottom + half};
            nested = Area{};
        }
        Area foundRed;
        Area foundYellow;
        const bool shows = ViewerShows([&](const PixelImage& image) {
            foundRed = Bounds(image, Red, nested, within);
            foundYellow = Bounds(image, Yellow, nested, within);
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
        // Still first, so that no other change brings the new place along.
        if (place.overViewer) {
            EXPECT_TRUE(GoesStill(std::chrono::milliseconds(500)));
        }
        MovePointer(place.x, place.y);
        EXPECT_TRUE(place.captured ? ShowsPointerAt(place, GetParam().shown) : ShowsNoPointer())
            << "pointer at " << place.x << ", " << place.y;
    }
    SaveScreenshot(std::string("pointer-") + GetParam().name);
    EXPECT_EQ(CloseViewer(), 0) << Diagnostics();
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, Pointer,
    // The viewer's window sees no motion of a pointer warped over it: the
    // last place checks that the mirror follows it there all the same.
    ::testing::Values(PointerCase{"AllOutputs", {}, kWholeDesktop, {{300, 500}, {1700, 200}, {560, 300, true, true}}},
                      PointerCase{"OutputOne", {"/output", "1"}, kRightMonitor,
                                  {{1300, 300}, {2000, 700}, {300, 500, false}, {1600, 400}}}),
    [](const ::testing::TestParamInfo<PointerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace x11e2e
