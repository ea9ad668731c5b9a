// A window that offers its own buffers: the back buffer is drawn straight
// into them, and every image it is handed must be the image a window without
// them is given, through partial changes, the pointer on top, unchanged
// frames, a client area of another size, resizes and buffers refused.
#include "PresentationFixture.h"

namespace presentation_test {
namespace {

class WindowStorageTest : public PresentationTest {
protected:
    struct Run {
        std::vector<Image> Shown;  // after every step
        uint64_t StoredPresents = 0;
        uint64_t StoredSkips = 0;
        uint64_t HintMisses = 0;
    };

    Run Script(bool Offers) {
        Run Result;
        SetOutputs({RECT{0, 0, 160, 96}});
        CreateShownWindow(120, 72);
        HostWindow().SetOffersStorage(Offers);
        EXPECT_EQ(Initialize(-1), OUTCOME_SUCCESS);
        EXPECT_TRUE(Capture.Open(Manager->GetSharedSurfaceHandle()));

        Image Desktop = PatternImage(160, 96);
        const auto Paint = [&](LONG X0, LONG Y0, LONG X1, LONG Y1, uint32_t Pixel) {
            for (LONG Y = Y0; Y < Y1; ++Y)
                for (LONG X = X0; X < X1; ++X) Desktop.At(X, Y) = Pixel;
        };
        PointerShape Arrow = ColorShape(8, 8, std::vector<uint32_t>(64, Argb(160, 255, 0, 0)));
        PointerShape Masked = MaskedColorShape(8, 8, std::vector<uint32_t>(64, Argb(255, 0, 255, 255)));
        const auto Step = [&](const TPOINTER_INFO* Pointer = nullptr) {
            EXPECT_EQ(ComposeAndRender(Desktop, Pointer), OUTCOME_SUCCESS);
            Result.Shown.push_back(Presented());
        };
        const auto Resize = [&](UINT Width, UINT Height, bool Notify) {
            ResizeWindow(Width, Height);
            if (Notify) Manager->NotifyWindowResized();
        };

        Step();
        Paint(10, 20, 30, 28, Argb(255, 10, 200, 30));
        Step();
        Step(&Arrow.At(40, 30));
        Step(&Arrow.At(60, 50));
        Step(&Arrow.At(60, 50));  // nothing changed
        Step();
        Paint(100, 70, 150, 90, Argb(255, 0, 0, 0));
        Step(&Masked.At(5, 5));
        Paint(0, 0, 160, 96, Argb(255, 90, 90, 90));
        Step(&Masked.At(120, 80));
        Resize(100, 60, false);  // shown stretched until the buffers follow
        Paint(50, 40, 70, 50, Argb(255, 255, 255, 0));
        Step();
        Resize(100, 60, true);
        Step(&Arrow.At(20, 20));
        Paint(0, 50, 160, 60, Argb(255, 1, 2, 3));
        Step(&Arrow.At(21, 20));
        HostWindow().SetOffersStorage(false);
        Paint(80, 0, 90, 96, Argb(255, 200, 0, 200));
        Step();
        Step(&Arrow.At(30, 30));
        HostWindow().SetOffersStorage(Offers);
        Paint(5, 5, 15, 15, Argb(255, 0, 128, 0));
        Step();
        Step(&Arrow.At(31, 30));
        Resize(130, 80, true);
        Step(&Arrow.At(31, 30));
        Paint(60, 60, 61, 61, Argb(255, 255, 255, 255));
        Step(&Arrow.At(31, 30));
        Step(&Arrow.At(31, 30));

        Result.StoredPresents = HostWindow().StoredPresents();
        Result.StoredSkips = HostWindow().StoredSkips();
        Result.HintMisses = HostWindow().StoredHintMisses();
        return Result;
    }
};

TEST_F(WindowStorageTest, EveryImageIsTheOneACopyingWindowGets) {
    const Run Copied = Script(false);
    Restart();
    const Run Stored = Script(true);
    ASSERT_EQ(Copied.Shown.size(), Stored.Shown.size());
    for (size_t I = 0; I < Copied.Shown.size(); ++I) {
        SCOPED_TRACE(testing::Message() << "step " << I);
        ASSERT_EQ(Stored.Shown[I].Width, Copied.Shown[I].Width);
        ASSERT_EQ(Stored.Shown[I].Height, Copied.Shown[I].Height);
        EXPECT_EQ(MaxChannelDifference(Stored.Shown[I], Copied.Shown[I]), 0);
        EXPECT_TRUE(Stored.Shown[I].Pixels == Copied.Shown[I].Pixels) << "alpha bytes too";
    }
    EXPECT_EQ(Copied.StoredPresents, 0u);
    EXPECT_GE(Stored.StoredPresents, 12u) << "drawn into the window's buffers";
    EXPECT_GE(Stored.StoredSkips, 2u) << "unchanged frames keep their buffer";
    EXPECT_EQ(Stored.HintMisses, 0u) << "every pixel drawn since a buffer's last hand-over is in its hint";
}

}  // namespace
}  // namespace presentation_test
