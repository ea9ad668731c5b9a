// Not a check: writes what the window shows for a scripted scene, one
// pointer of each shape type over a patterned desktop, side by side, to a PNG
// for a person to look at. Run it with
//   presentation_tests --gtest_also_run_disabled_tests --gtest_filter='*ScenePng*'
// The file goes to $SKYRIFT_SCENE_PNG, else presentation_scene.png in the
// working directory.
#include <cstdlib>
#include <cstring>

#include "PngWriter.h"
#include "PresentationFixture.h"

namespace presentation_test {
namespace {

class ScenePngTest : public PresentationTest {};

std::vector<uint32_t> ArrowColorPixels(UINT Size) {
    std::vector<uint32_t> Pixels(static_cast<size_t>(Size) * Size, 0);
    for (UINT Y = 0; Y < Size; ++Y) {
        for (UINT X = 0; X <= Y / 2; ++X) {
            const bool Edge = X == 0 || X == Y / 2 || Y == Size - 1;
            Pixels[Y * Size + X] = Edge ? Argb(255, 0, 0, 0) : Argb(200, 255, 255, 255);
        }
    }
    return Pixels;
}

TEST_F(ScenePngTest, DISABLED_WritesScenePng) {
    constexpr UINT SurfaceWidth = 320;
    constexpr UINT SurfaceHeight = 180;
    constexpr UINT ClientWidth = 480;
    constexpr UINT ClientHeight = 270;
    StartSingle(SurfaceWidth, SurfaceHeight, ClientWidth, ClientHeight);
    const Image Desktop = PatternImage(SurfaceWidth, SurfaceHeight);

    PointerShape Color = ColorShape(32, 32, ArrowColorPixels(32));
    // An I-beam that inverts what it covers, with a black outline.
    std::vector<bool> AndBits(32 * 32, true);
    std::vector<bool> XorBits(32 * 32, false);
    for (UINT Y = 4; Y < 28; ++Y) {
        for (UINT X = 12; X < 20; ++X) {
            const bool Stem = X >= 15 && X <= 16;
            const bool Bar = Y < 7 || Y > 24;
            if (Stem || Bar) XorBits[Y * 32 + X] = true;
            if (!Stem && !Bar && (X == 14 || X == 17)) AndBits[Y * 32 + X] = false;
        }
    }
    PointerShape Monochrome = MonochromeShape(32, 32, AndBits, XorBits);
    // A square that XORs red into the desktop, framed in opaque yellow.
    std::vector<uint32_t> Masked(32 * 32, Argb(0xFF, 0, 0, 0));
    for (UINT Y = 0; Y < 32; ++Y) {
        for (UINT X = 0; X < 32; ++X) {
            const bool Frame = X < 3 || X > 28 || Y < 3 || Y > 28;
            Masked[Y * 32 + X] = Frame ? Argb(0, 255, 255, 0) : Argb(0xFF, 255, 0, 0);
        }
    }
    PointerShape MaskedColor = MaskedColorShape(32, 32, Masked);

    const TPOINTER_INFO* Pointers[] = {&Color.At(40, 60), &Monochrome.At(140, 60), &MaskedColor.At(250, 110)};
    Image Sheet{ClientWidth * 3, ClientHeight, std::vector<uint32_t>(size_t(ClientWidth) * 3 * ClientHeight)};
    for (UINT Index = 0; Index < 3; ++Index) {
        ASSERT_EQ(ComposeAndRender(Desktop, Pointers[Index]), OUTCOME_SUCCESS);
        const Image Shown = Presented();
        ASSERT_EQ(Shown.Width, ClientWidth);
        for (UINT Y = 0; Y < ClientHeight; ++Y) {
            std::memcpy(&Sheet.At(Index * ClientWidth, Y), &Shown.Pixels[size_t(Y) * ClientWidth], ClientWidth * 4);
        }
    }

    const char* Path = std::getenv("SKYRIFT_SCENE_PNG");
    const std::string Target = Path ? Path : "presentation_scene.png";
    ASSERT_TRUE(WritePng(Target, reinterpret_cast<const uint8_t*>(Sheet.Pixels.data()), Sheet.Width * 4, Sheet.Width,
                         Sheet.Height));
    std::printf("scene written to %s\n", Target.c_str());
}

}  // namespace
}  // namespace presentation_test
