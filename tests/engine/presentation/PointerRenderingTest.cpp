// The mouse pointer over the frame: colour shapes blended with their own
// alpha, monochrome and masked-colour shapes prepared over the desktop pixels
// under them, and the clipping of prepared shapes at the surface's edges.
#include <cmath>
#include <cstring>

#include "PresentationFixture.h"

namespace presentation_test {
namespace {

class PointerRenderingTest : public PresentationTest {};

uint32_t Blend(uint32_t Source, uint32_t Dest) {
    const double Alpha = (Source >> 24) / 255.0;
    uint32_t Out = Source & 0xFF000000;
    for (int Shift = 0; Shift < 24; Shift += 8) {
        const double Value = ((Source >> Shift) & 0xFF) * Alpha + ((Dest >> Shift) & 0xFF) * (1 - Alpha);
        Out |= static_cast<uint32_t>(std::lround(Value)) << Shift;
    }
    return Out;
}

bool Near(uint32_t A, uint32_t B, int Tolerance) {
    for (int Shift = 0; Shift < 32; Shift += 8) {
        if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > Tolerance) return false;
    }
    return true;
}

// Rows of the 8 x 8 colour shape: opaque red, half-transparent green,
// transparent blue, quarter-opaque white.
std::vector<uint32_t> AlphaRows() {
    const uint32_t Rows[4] = {Argb(255, 255, 0, 0), Argb(128, 0, 255, 0), Argb(0, 0, 0, 255), Argb(64, 255, 255, 255)};
    std::vector<uint32_t> Pixels;
    for (UINT Y = 0; Y < 8; ++Y) Pixels.insert(Pixels.end(), 8, Rows[Y / 2]);
    return Pixels;
}

TEST_F(PointerRenderingTest, ColorShapeIsBlendedWithItsAlpha) {
    StartSingle(64, 64, 64, 64);
    const uint32_t Desktop = Argb(255, 40, 80, 120);
    PointerShape Shape = ColorShape(8, 8, AlphaRows());
    EXPECT_EQ(ComposeAndRender(SolidImage(64, 64, Desktop), &Shape.At(16, 24)), OUTCOME_SUCCESS);
    const Image Shown = Presented();
    for (UINT Y = 0; Y < 64; ++Y) {
        for (UINT X = 0; X < 64; ++X) {
            const bool Inside = X >= 16 && X < 24 && Y >= 24 && Y < 32;
            const uint32_t Expected = Inside ? Blend(AlphaRows()[(Y - 24) * 8 + (X - 16)], Desktop) : Desktop;
            ASSERT_TRUE(Near(Shown.At(X, Y), Expected, 1))
                << X << ", " << Y << ": " << DescribePixel(Shown.At(X, Y)) << " not " << DescribePixel(Expected);
        }
    }
    EXPECT_TRUE(Capture.CanTakeKey0());
}

// The pointer is placed by the surface's size, so it lands on its place in
// the stretched image: at half the client size, half the coordinates.
TEST_F(PointerRenderingTest, PointerFollowsTheStretchedImage) {
    StartSingle(256, 144, 128, 72);
    const uint32_t Desktop = Argb(255, 10, 20, 30);
    const uint32_t Red = Argb(255, 255, 0, 0);
    PointerShape Shape = ColorShape(16, 16, std::vector<uint32_t>(256, Red));
    EXPECT_EQ(ComposeAndRender(SolidImage(256, 144, Desktop), &Shape.At(128, 72)), OUTCOME_SUCCESS);
    const Image Shown = Presented();
    for (UINT Y = 0; Y < 72; ++Y) {
        for (UINT X = 0; X < 128; ++X) {
            const bool Inside = X >= 64 && X < 72 && Y >= 36 && Y < 44;
            ASSERT_EQ(Shown.At(X, Y), Inside ? Red : Desktop) << X << ", " << Y;
        }
    }
}

TEST_F(PointerRenderingTest, ColorShapePastTheEdgeIsNotClipped) {
    StartSingle(64, 64, 64, 64);
    std::vector<uint32_t> Pixels;
    for (UINT Index = 0; Index < 64; ++Index) Pixels.push_back(Argb(255, Index * 4, 255 - Index * 4, 7));
    PointerShape Shape = ColorShape(8, 8, Pixels);
    EXPECT_EQ(ComposeAndRender(SolidImage(64, 64, Argb(255, 0, 0, 0)), &Shape.At(60, 58)), OUTCOME_SUCCESS);
    const Image Shown = Presented();
    for (UINT Y = 58; Y < 64; ++Y) {
        for (UINT X = 60; X < 64; ++X) EXPECT_EQ(Shown.At(X, Y), Pixels[(Y - 58) * 8 + (X - 60)]) << X << ", " << Y;
    }
}

// Rows 0-7: AND 1, XOR 1; 8-15: AND 0, XOR 0; 16-23: AND 0, XOR 1;
// 24-31: AND 1, XOR 0.
PointerShape BandedMonochrome() {
    std::vector<bool> AndBits;
    std::vector<bool> XorBits;
    for (UINT Y = 0; Y < 32; ++Y) {
        const UINT Band = Y / 8;
        AndBits.insert(AndBits.end(), 32, Band == 0 || Band == 3);
        XorBits.insert(XorBits.end(), 32, Band == 0 || Band == 2);
    }
    return MonochromeShape(32, 32, AndBits, XorBits);
}

TEST_F(PointerRenderingTest, MonochromeShapeOverTheDesktop) {
    StartSingle(64, 64, 64, 64);
    const uint32_t Desktop = Argb(255, 16, 32, 48);
    const uint32_t Bands[4] = {Argb(255, 239, 223, 207), Argb(255, 0, 0, 0), Argb(255, 255, 255, 255), Desktop};
    PointerShape Shape = BandedMonochrome();
    EXPECT_EQ(ComposeAndRender(SolidImage(64, 64, Desktop), &Shape.At(10, 12)), OUTCOME_SUCCESS);
    const Image Shown = Presented();
    for (UINT Y = 0; Y < 64; ++Y) {
        for (UINT X = 0; X < 64; ++X) {
            const bool Inside = X >= 10 && X < 42 && Y >= 12 && Y < 44;
            const uint32_t Expected = Inside ? Bands[(Y - 12) / 8] : Desktop;
            ASSERT_EQ(Shown.At(X, Y), Expected) << X << ", " << Y << ": " << DescribePixel(Shown.At(X, Y));
        }
    }
}

TEST_F(PointerRenderingTest, MaskedColorShapeOverTheDesktop) {
    StartSingle(64, 64, 64, 64);
    const uint32_t Desktop = Argb(255, 0, 255, 0);
    // Top half: mask byte 255 with red; bottom half: mask byte 0 with (18, 52, 86).
    std::vector<uint32_t> Pixels(32, Argb(255, 255, 0, 0));
    Pixels.insert(Pixels.end(), 32, Argb(0, 18, 52, 86));
    PointerShape Shape = MaskedColorShape(8, 8, Pixels);
    EXPECT_EQ(ComposeAndRender(SolidImage(64, 64, Desktop), &Shape.At(20, 30)), OUTCOME_SUCCESS);
    const Image Shown = Presented();
    for (UINT Y = 30; Y < 38; ++Y) {
        for (UINT X = 20; X < 28; ++X) {
            const uint32_t Expected = Y < 34 ? Argb(255, 255, 255, 0) : Argb(255, 18, 52, 86);
            ASSERT_EQ(Shown.At(X, Y), Expected) << X << ", " << Y << ": " << DescribePixel(Shown.At(X, Y));
        }
    }
    EXPECT_EQ(Shown.At(19, 30), Desktop);
    EXPECT_EQ(Shown.At(28, 37), Desktop);
}

TEST_F(PointerRenderingTest, MonochromeKeepsTheDesktopsAlpha) {
    StartSingle(64, 64, 64, 64);
    Capture.Compose(SolidImage(64, 64, Argb(128, 16, 32, 48)));
    PointerShape Shape = BandedMonochrome();
    INT Width = 0, Height = 0, Left = 0, Top = 0;
    std::unique_ptr<BYTE[]> Buffer;
    D3D11_BOX Box{0, 0, 0, 0, 0, 1};
    ASSERT_EQ(Manager->ProcessMaskedShape(true, Shape.At(0, 0), Width, Height, Left, Top, Buffer, Box),
              OUTCOME_SUCCESS);
    ASSERT_TRUE(Buffer);
    const auto PixelAt = [&](INT X, INT Y) {
        uint32_t Pixel;
        std::memcpy(&Pixel, Buffer.get() + (static_cast<size_t>(Y) * Width + X) * 4, 4);
        return Pixel;
    };
    EXPECT_EQ(PixelAt(3, 3), Argb(128, 239, 223, 207));
    EXPECT_EQ(PixelAt(3, 11), Argb(128, 0, 0, 0));
    EXPECT_EQ(PixelAt(3, 19), Argb(128, 255, 255, 255));
    EXPECT_EQ(PixelAt(3, 27), Argb(128, 16, 32, 48));
}

// Prepared shapes keep only their part on the surface; the shapes below
// mark their own coordinates so the clipped-away columns and rows show.
TEST_F(PointerRenderingTest, PreparedShapesAreClippedToTheSurface) {
    // Monochrome: XOR set only in shape columns 5 and 6 and shape row 3,
    // AND clear, so a prepared pixel is white exactly there.
    std::vector<bool> AndBits(32 * 32, false);
    std::vector<bool> XorBits(32 * 32, false);
    for (UINT Y = 0; Y < 32; ++Y) {
        for (UINT X = 0; X < 32; ++X) XorBits[Y * 32 + X] = X == 5 || X == 6 || Y == 3;
    }
    // Masked colour with mask byte 0: red and green hold the shape column and row.
    std::vector<uint32_t> Marked;
    for (UINT Y = 0; Y < 32; ++Y) {
        for (UINT X = 0; X < 32; ++X) Marked.push_back(Argb(0, X, Y, 7));
    }
    struct Case {
        const char* Name;
        bool Monochrome;
        POINT Position;
        INT Left, Top, Width, Height;
    };
    const Case Cases[] = {
        {"monochrome past the left edge", true, {-5, 10}, 0, 10, 27, 32},
        {"monochrome past the bottom edge", true, {100, 1070}, 100, 1070, 32, 10},
        {"masked colour past the right and bottom edges", false, {1900, 1070}, 1900, 1070, 20, 10},
        {"masked colour past the top edge", false, {100, -3}, 100, 0, 32, 29},
        {"masked colour past the left edge", false, {-9, 40}, 0, 40, 23, 32},
    };

    StartSingle(1920, 1080, 320, 180);
    Capture.Compose(SolidImage(1920, 1080, Argb(255, 0, 0, 0)));
    for (const Case& Test : Cases) {
        SCOPED_TRACE(Test.Name);
        PointerShape Shape = Test.Monochrome ? MonochromeShape(32, 32, AndBits, XorBits) : MaskedColorShape(32, 32, Marked);
        INT Width = -1, Height = -1, Left = -1, Top = -1;
        std::unique_ptr<BYTE[]> Buffer;
        D3D11_BOX Box{0, 0, 0, 0, 0, 1};
        ASSERT_EQ(Manager->ProcessMaskedShape(Test.Monochrome, Shape.At(Test.Position.x, Test.Position.y), Width,
                                              Height, Left, Top, Buffer, Box),
                  OUTCOME_SUCCESS);
        EXPECT_EQ(Left, Test.Left);
        EXPECT_EQ(Top, Test.Top);
        EXPECT_EQ(Width, Test.Width);
        EXPECT_EQ(Height, Test.Height);
        EXPECT_EQ(Box.left, UINT(Test.Left));
        EXPECT_EQ(Box.top, UINT(Test.Top));
        EXPECT_EQ(Box.right, UINT(Test.Left + Test.Width));
        EXPECT_EQ(Box.bottom, UINT(Test.Top + Test.Height));
        EXPECT_EQ(Box.front, 0u);
        EXPECT_EQ(Box.back, 1u);
        ASSERT_TRUE(Buffer);

        const INT SkipX = Test.Position.x < 0 ? -Test.Position.x : 0;
        const INT SkipY = Test.Position.y < 0 ? -Test.Position.y : 0;
        for (INT Y = 0; Y < Height; ++Y) {
            for (INT X = 0; X < Width; ++X) {
                uint32_t Pixel;
                std::memcpy(&Pixel, Buffer.get() + (static_cast<size_t>(Y) * Width + X) * 4, 4);
                const INT ShapeX = X + SkipX;
                const INT ShapeY = Y + SkipY;
                const uint32_t Expected =
                    Test.Monochrome ? (ShapeX == 5 || ShapeX == 6 || ShapeY == 3 ? Argb(255, 255, 255, 255)
                                                                                  : Argb(255, 0, 0, 0))
                                    : Argb(255, ShapeX, ShapeY, 7);
                ASSERT_EQ(Pixel, Expected) << X << ", " << Y << ": " << DescribePixel(Pixel);
            }
        }
    }
}

// A failed shape read frees the record's buffer but leaves its position and
// shape description, and hands the surface over all the same: the frame is
// shown without a pointer until a shape arrives again.
TEST_F(PointerRenderingTest, VisiblePointerWithoutShapeBufferIsNotDrawn) {
    const struct {
        const char* Name;
        PointerShape Shape;
    } Cases[] = {
        {"monochrome", BandedMonochrome()},
        {"masked colour", MaskedColorShape(8, 8, std::vector<uint32_t>(64, Argb(255, 255, 0, 0)))},
        {"colour", ColorShape(8, 8, AlphaRows())},
    };
    StartSingle(64, 64, 64, 64);
    const uint32_t Desktop = Argb(255, 16, 32, 48);
    for (auto Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TPOINTER_INFO Pointer = Case.Shape.At(10, 12);
        Pointer.ShapeBuffer = nullptr;
        Pointer.ShapeBufferSize = 0;
        const uint64_t PresentsBefore = PresentCount();
        EXPECT_EQ(ComposeAndRender(SolidImage(64, 64, Desktop), &Pointer), OUTCOME_SUCCESS);
        EXPECT_EQ(PresentCount(), PresentsBefore + 1);
        EXPECT_EQ(Presented().Pixels, SolidImage(64, 64, Desktop).Pixels);
        EXPECT_TRUE(TakeBoxes().empty());
        EXPECT_TRUE(Capture.CanTakeKey0());
    }
}

TEST_F(PointerRenderingTest, UnknownShapeTypeAsksForAnEmptyTexture) {
    StartSingle(64, 64, 64, 64);
    PointerShape Shape = ColorShape(8, 8, AlphaRows());
    Shape.Info.ShapeInfo.Type = 3;
    EXPECT_EQ(ComposeAndRender(PatternImage(64, 64), &Shape.At(8, 8)), OUTCOME_UNEXPECTED_ERROR);
    EXPECT_EQ(TakeBoxes(), std::vector<std::wstring>{L"Failed to create mouse pointer texture with 80070057"});
    EXPECT_EQ(PresentCount(), 0u);
    EXPECT_TRUE(Capture.CanTakeKey0());
}

}  // namespace
}  // namespace presentation_test
