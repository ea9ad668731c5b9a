// The window viewer on one, two and three outputs, all of them or a single
// one: once the desktop is still, the window shows it exactly at the shared
// surface's size (pointer included) and stretched at any other size; also
// with frames the host writes into storage of its own whose fourth bytes are
// garbage (the frame textures are made over it), which shows the same.
#include "SystemFixture.h"

namespace system_test {
namespace {

using platform::HostOutputDesc;

struct MirrorCase {
    const char* Name;
    std::vector<HostOutputDesc> Outputs;
    INT SingleOutput;
    bool HostStorage = false;
};

void PrintTo(const MirrorCase& Case, std::ostream* Stream) { *Stream << Case.Name; }

std::vector<HostOutputDesc> OneOutput() { return {MakeOutput(L"\\\\.\\DISPLAY1", {0, 0, 320, 200})}; }

// The second output lies left of and above the first, so the desktop's
// origin is negative.
std::vector<HostOutputDesc> TwoOutputs() {
    return {MakeOutput(L"\\\\.\\DISPLAY1", {0, 0, 320, 200}), MakeOutput(L"\\\\.\\DISPLAY2", {-256, -64, 0, 136})};
}

// A third output stands portrait, turned by 90 degrees.
std::vector<HostOutputDesc> ThreeOutputs() {
    std::vector<HostOutputDesc> Outputs = TwoOutputs();
    Outputs.push_back(MakeOutput(L"\\\\.\\DISPLAY3", {320, 40, 440, 280}, DXGI_MODE_ROTATION_ROTATE90));
    return Outputs;
}

std::vector<std::wstring> ArgumentsFor(INT SingleOutput) {
    if (SingleOutput < 0) return {};
    return {L"/output", std::to_wstring(SingleOutput)};
}

class MirrorTest : public SystemTest, public testing::WithParamInterface<MirrorCase> {
protected:
    // Paints noise on every captured output and drags a window on each, as
    // a user working on the desktop would.
    void WorkOnDesktop() {
        const std::vector<HostOutputDesc> Outputs = Desktop->Outputs();
        for (UINT Index = 0; Index < Outputs.size(); ++Index) {
            const LONG Width = Outputs[Index].desktop.right - Outputs[Index].desktop.left;
            const LONG Height = Outputs[Index].desktop.bottom - Outputs[Index].desktop.top;
            Desktop->Paint(Index, RECT{Width / 8, Height / 6, Width / 2, Height / 2}, 11 + Index);
            Desktop->Paint(Index, RECT{Width - 40, Height - 30, Width, Height}, 23 + Index);
            Desktop->Move(Index, RECT{Width / 8, Height / 6, Width / 2, Height / 2}, POINT{Width / 4, Height / 3},
                          37 + Index);
        }
    }
};

TEST_P(MirrorTest, ShowsTheStillDesktopExactlyAndStretched) {
    const MirrorCase& Case = GetParam();
    StartDesktop(Case.Outputs);
    Desktop->ProvideFrameStorage(Case.HostStorage);
    const RECT Bounds = CapturedBounds(Case.Outputs, Case.SingleOutput);
    const UINT Width = static_cast<UINT>(Bounds.right - Bounds.left);
    const UINT Height = static_cast<UINT>(Bounds.bottom - Bounds.top);

    ViewerRun Run(Host, ArgumentsFor(Case.SingleOutput));
    ASSERT_TRUE(ShowAtSize(Run, *Desktop, Width, Height));
    WorkOnDesktop();
    EXPECT_TRUE(ShowsDesktop(Run, [&] { return ExpectedDesktop(*Desktop, Case.SingleOutput); }));

    // An opaque pointer on the last captured output, away from its edges.
    const HostOutputDesc& PointerOutput =
        Case.Outputs[Case.SingleOutput >= 0 ? static_cast<size_t>(Case.SingleOutput) : Case.Outputs.size() - 1];
    const platform::HostPointerShape Pointer = OpaqueColorPointer(12, 10, 0x3355AA);
    Desktop->SetPointerShape(Pointer);
    Desktop->MovePointer(POINT{PointerOutput.desktop.left + 17, PointerOutput.desktop.top + 29});
    Desktop->ShowPointer(true);
    EXPECT_TRUE(ShowsDesktop(Run, [&] { return ExpectedDesktop(*Desktop, Case.SingleOutput, &Pointer); }));

    Desktop->ShowPointer(false);
    ASSERT_TRUE(ShowAtSize(Run, *Desktop, Width + Width / 2, Height * 3 / 4));
    EXPECT_TRUE(ShowsDesktop(Run, [&] { return ExpectedDesktop(*Desktop, Case.SingleOutput); }, 2));

    EXPECT_EQ(Run.Close(), 0);
    EXPECT_TRUE(BoxTexts().empty());
    // Every capture thread has ended and given its duplication and device back.
    EXPECT_EQ(Desktop->OpenDuplicationCount(), 0u);
    EXPECT_EQ(LiveDeviceCount(), 0u);
}

// Outputs one pixel wide or high: the picture follows every change of the
// desktop, exactly at the surface's size and stretched.
TEST_F(SystemTest, OnePixelOutputsShowTheirDesktop) {
    const RECT Sizes[] = {{0, 0, 1, 1}, {0, 0, 1, 120}, {0, 0, 160, 1}};
    for (const RECT& Size : Sizes) {
        const UINT Width = static_cast<UINT>(Size.right);
        const UINT Height = static_cast<UINT>(Size.bottom);
        SCOPED_TRACE(std::to_string(Width) + "x" + std::to_string(Height));
        StartDesktop({MakeOutput(L"\\\\.\\DISPLAY1", Size)});
        ViewerRun Run(Host, {});
        ASSERT_TRUE(ShowAtSize(Run, *Desktop, Width, Height));
        for (uint32_t Seed = 41; Seed < 44; ++Seed) {
            Desktop->Paint(0, Size, Seed);
            EXPECT_TRUE(ShowsDesktop(Run, [&] { return ExpectedDesktop(*Desktop, -1); }));
        }
        ASSERT_TRUE(ShowAtSize(Run, *Desktop, 64, 48));
        Desktop->Paint(0, Size, 45);
        EXPECT_TRUE(ShowsDesktop(Run, [&] { return ExpectedDesktop(*Desktop, -1); }, 2));
        EXPECT_EQ(Run.Close(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, MirrorTest,
                         testing::Values(MirrorCase{"OneOutput", OneOutput(), -1},
                                         MirrorCase{"TwoOutputs", TwoOutputs(), -1},
                                         MirrorCase{"SecondOfTwo", TwoOutputs(), 1},
                                         MirrorCase{"ThreeOutputs", ThreeOutputs(), -1},
                                         MirrorCase{"RotatedOfThree", ThreeOutputs(), 2},
                                         MirrorCase{"ThreeOutputsInHostStorage", ThreeOutputs(), -1, true},
                                         MirrorCase{"RotatedOfThreeInHostStorage", ThreeOutputs(), 2, true}),
                         [](const testing::TestParamInfo<MirrorCase>& Info) { return Info.param.Name; });

}  // namespace
}  // namespace system_test
