// The form on the real engine over a simulated desktop: the panel shows the
// desktop after Start, and follows the form's size.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FormFixture.h"
#include "OutputLayout.h"
#include "SkyriftEngine.h"
#include "hosts/sim/SimulatedDesktop.h"
#include "SimulatedWindowOf.h"

namespace {

int MaxChannelDifference(uint32_t A, uint32_t B) {
    int Largest = 0;
    for (int Shift = 0; Shift < 32; Shift += 8) {
        Largest = std::max(Largest, std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)));
    }
    return Largest;
}

class EngineRunTest : public FormFixture<TSkyriftEngine> {
protected:
    EngineRunTest() {
        // The panel's size, so that the stretch maps pixel to pixel.
        Desktop = std::make_unique<platform::sim::SimulatedDesktop>(
            std::vector{test_support::MakeOutput(L"SIM1", RECT{0, 0, 500, 284})});
        Desktop->Install(Host);
        Desktop->ShowPointer(false);
    }

    std::shared_ptr<platform::sim::SimulatedWindow> PanelWindow() {
        return platform::sim::SimulatedWindowOf(Form->pnViewer->Handle());
    }

    // Largest channel difference between the last presented frame and the
    // desktop; a large number while nothing of the right size was presented.
    int DifferenceFromDesktop() {
        platform::sim::SimulatedOutputImage Expected;
        if (!Desktop->ReadOutputImage(0, Expected)) return 256;
        const platform::sim::SimulatedWindow::Image Shown = PanelWindow()->LastPresented();
        if (Shown.width != Expected.width || Shown.height != Expected.height) return 256;
        int Largest = 0;
        for (uint32_t Y = 0; Y < Shown.height; ++Y) {
            for (uint32_t X = 0; X < Shown.width; ++X) {
                Largest = std::max(Largest, MaxChannelDifference(PanelWindow()->PresentedPixel(X, Y),
                                                                 Expected.pixels[size_t(Y) * Expected.width + X]));
            }
        }
        return Largest;
    }

    std::unique_ptr<platform::sim::SimulatedDesktop> Desktop;
};

TEST_F(EngineRunTest, ThePanelShowsTheDesktopAndFollowsTheFormsSize) {
    auto& Form = MakeForm();
    ASSERT_NE(PanelWindow(), nullptr);
    Form.btStartClick();

    // Sampling at pixel centres of a same-sized surface reproduces it.
    constexpr int Tolerance = 1;
    ProcessEventsUntil([&] { return DifferenceFromDesktop() <= Tolerance; }, "the desktop in the panel");
    EXPECT_LE(DifferenceFromDesktop(), Tolerance);

    Form.resize(854 + 200, 322 + 100);
    EXPECT_EQ(Form.pnViewer->size(), QSize(700, 384));
    // A pass draws only when something new was captured.
    Desktop->Paint(0, RECT{10, 10, 60, 40}, 7);
    ProcessEventsUntil(
        [&] {
            const auto Shown = PanelWindow()->LastPresented();
            return Shown.width == 700 && Shown.height == 384;
        },
        "a frame of the new panel size");

    EndRun();
    EXPECT_EQ(TheOutputManager<TOutputManager>, nullptr);
    EXPECT_EQ(ReportLines(), (QStringList{"Output Thread Started", "Received Terminate",
                                          "WaitForThreadTermination-Start", "WaitForThreadTermination-End"}));
    EXPECT_TRUE(Recorder.Texts().empty());
}

}  // namespace
