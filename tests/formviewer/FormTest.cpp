// The form without a capture run: its controls and where they sit, how they
// follow the form's size, the output choice controls, the events it makes,
// the version test and the panel's window procedure.
#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "FakeEngine.h"
#include "FormFixture.h"
#include "hosts/sim/SimulatedWindow.h"
#include "win32/ReportedVersion.h"
#include "win32/WindowAccess.h"

namespace {

using test_support::FakeEngine;
using test_support::FakeOutputManager;

class FormTest : public FormFixture<FakeEngine> {
protected:
    FormTest() { test_support::SetScript(&Scripted); }
    ~FormTest() override { test_support::SetScript(nullptr); }
    test_support::EngineScript Scripted;
};

struct Placement {
    const char* Name;
    QWidget* Control;
    QRect Design;
};

std::vector<Placement> Placements(TQtMainUnitFrm<FakeEngine>& Form) {
    return {
        {"btStart", Form.btStart, QRect(664, 266, 161, 48)},
        {"Memo", Form.Memo, QRect(536, 27, 289, 182)},
        {"pnViewer", Form.pnViewer, QRect(16, 27, 500, 284)},
        {"btStop", Form.btStop, QRect(556, 277, 75, 25)},
        {"chkDupAllOutputs", Form.chkDupAllOutputs, QRect(556, 237, 137, 17)},
        {"spnOutput", Form.spnOutput, QRect(768, 238, 57, 22)},
    };
}

TEST_F(FormTest, ControlsSitWhereDesignedWithTheirSettings) {
    auto& Form = MakeForm();
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Velmar Skyrift"));
    EXPECT_EQ(Form.size(), QSize(854, 322));
    for (const Placement& P : Placements(Form)) EXPECT_EQ(P.Control->geometry(), P.Design) << P.Name;
    EXPECT_EQ(Form.lblViewer->pos(), QPoint(16, 8));
    EXPECT_EQ(Form.lblReport->pos(), QPoint(536, 8));
    EXPECT_EQ(Form.lblOutput->pos(), QPoint(704, 238));
    EXPECT_EQ(Form.lblViewer->text(), QStringLiteral("Viewer:"));
    EXPECT_EQ(Form.lblReport->text(), QStringLiteral("Progress report:"));
    EXPECT_EQ(Form.lblOutput->text(), QStringLiteral("Output:"));

    EXPECT_EQ(Form.btStart->text(), QStringLiteral("Start"));
    EXPECT_TRUE(Form.btStart->isEnabled());
    EXPECT_EQ(Form.btStop->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(Form.btStop->isEnabled());
    EXPECT_EQ(Form.chkDupAllOutputs->text(), QStringLiteral("Duplicate All Outputs"));
    EXPECT_TRUE(Form.chkDupAllOutputs->isChecked());
    EXPECT_EQ(Form.spnOutput->minimum(), 0);
    EXPECT_EQ(Form.spnOutput->maximum(), 15);
    EXPECT_EQ(Form.spnOutput->value(), 0);
    EXPECT_FALSE(Form.spnOutput->isEnabled());
    EXPECT_TRUE(Form.Memo->isReadOnly());
    EXPECT_EQ(Form.Memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Form.Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(ReportLines().isEmpty());

    // Tab order, from the first control round to it again.
    const std::vector<QWidget*> Order{Form.btStart, Form.Memo, Form.pnViewer, Form.btStop, Form.chkDupAllOutputs,
                                      Form.spnOutput};
    std::vector<QWidget*> Chain;
    QWidget* Step = Form.btStart;
    do {
        // The memo's own scroll bars and viewport sit in the chain too.
        if (std::find(Order.begin(), Order.end(), Step) != Order.end()) Chain.push_back(Step);
        Step = Step->nextInFocusChain();
    } while (Step != Form.btStart && Chain.size() <= Order.size());
    EXPECT_EQ(Chain, Order);

    // The panel is a native window that the toolkit never paints.
    EXPECT_TRUE(Form.pnViewer->testAttribute(Qt::WA_NativeWindow));
    EXPECT_TRUE(Form.pnViewer->testAttribute(Qt::WA_PaintOnScreen));
    EXPECT_TRUE(Form.pnViewer->testAttribute(Qt::WA_NoSystemBackground));
    EXPECT_EQ(Form.pnViewer->paintEngine(), nullptr);
    EXPECT_NE(Form.pnViewer->Handle(), nullptr);
}

TEST_F(FormTest, OnlyThePanelGrowsAndTheRightHandControlsKeepTheirDistance) {
    auto& Form = MakeForm();
    for (const QSize Size : {QSize(1054, 422), QSize(700, 300)}) {
        Form.resize(Size);
        const int Dx = Size.width() - 854;
        const int Dy = Size.height() - 322;
        for (const Placement& P : Placements(Form)) {
            const QRect Expected = P.Control == Form.pnViewer
                                       ? QRect(16, 27, 500 + Dx, 284 + Dy)
                                       : P.Design.translated(Dx, 0);
            EXPECT_EQ(P.Control->geometry(), Expected) << P.Name << " at " << Size.width() << "x" << Size.height();
        }
        EXPECT_EQ(Form.lblViewer->pos(), QPoint(16, 8));
        EXPECT_EQ(Form.lblReport->pos(), QPoint(536 + Dx, 8));
        EXPECT_EQ(Form.lblOutput->pos(), QPoint(704 + Dx, 238));

        // The panel's window follows, with the size message its procedure sees.
        RECT Client{};
        ASSERT_TRUE(GetClientRect(Form.pnViewer->Handle(), &Client));
        EXPECT_EQ(Client.right - Client.left, 500 + Dx);
        EXPECT_EQ(Client.bottom - Client.top, 284 + Dy);
    }
}

TEST_F(FormTest, TheCheckBoxEnablesTheOutputNumberExactlyWhenUnchecked) {
    auto& Form = MakeForm();
    for (const bool Checked : {false, true, false}) {
        Form.chkDupAllOutputs->setChecked(Checked);
        EXPECT_EQ(Form.spnOutput->isEnabled(), !Checked) << "checked " << Checked;
    }
    Form.chkDupAllOutputs->click();  // as the user does
    EXPECT_FALSE(Form.spnOutput->isEnabled());
}

TEST_F(FormTest, AnEventThatCannotBeMadeLeavesStartDisabledWithItsLine) {
    const char* const Lines[] = {"UnexpectedErrorEvent creation failed", "ExpectedErrorEvent creation failed",
                                 "TerminateThreadsEvent creation failed", "ThreadTerminatedEvent creation failed"};
    for (uint32_t Nth = 1; Nth <= 4; ++Nth) {
        Host->Faults().Clear();
        Host->Faults().FailCall("CreateEventW", Nth, ERROR_NOT_ENOUGH_MEMORY);
        auto& Form = MakeForm();
        EXPECT_EQ(ReportLines(), QStringList{QString::fromLatin1(Lines[Nth - 1])}) << Nth;
        EXPECT_FALSE(Form.btStart->isEnabled()) << Nth;
        EXPECT_EQ(Host->Faults().CallCount("CreateEventW"), 4u) << "the other events are still made";
        Form.btStartClick();
        EXPECT_FALSE(Form.IsLoopRunning()) << "Start is refused without its events";
        Form.close();
    }
}

TEST_F(FormTest, WindowsOlderThan8IsRefusedAndTheProgramAskedToQuit) {
    struct Version {
        DWORD Major;
        DWORD Minor;
        bool Accepted;
    };
    for (const Version V : {Version{6, 1, false}, Version{5, 2, false}, Version{6, 2, true}, Version{10, 0, true}}) {
        platform::win32::SetReportedOSVersion(V.Major, V.Minor);
        ReadOSVersionInfo();
        const size_t BoxesBefore = Recorder.Boxes().size();
        auto& Form = MakeForm();
        const std::vector<std::wstring> Texts = Recorder.Texts();
        if (V.Accepted) {
            EXPECT_EQ(Texts.size(), BoxesBefore) << V.Major << "." << V.Minor;
        } else {
            ASSERT_EQ(Texts.size(), BoxesBefore + 1) << V.Major << "." << V.Minor;
            EXPECT_EQ(Texts.back(), L"Required Windows 8 or higher");
            // The rest of the set-up still ran.
            EXPECT_TRUE(Form.btStart->isEnabled());
            EXPECT_NE(Form.OldViewerWndProc, nullptr);
            // The quit request is taken as soon as the event loop runs; a
            // second timer only ends the loop should the request be missing.
            QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
            EXPECT_EQ(QCoreApplication::exec(), 0) << V.Major << "." << V.Minor;
        }
        Form.close();
    }
    platform::win32::SetReportedOSVersion(10, 0);
    ReadOSVersionInfo();
}

TEST_F(FormTest, ThePanelProcedureMarksMessagesAndNoticesAndIsUndoneOnClose) {
    auto& Form = MakeForm();
    const HWND Panel = Form.pnViewer->Handle();
    EXPECT_EQ(Form.OldViewerWndProc, &DefWindowProcW);
    EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Panel, GWLP_WNDPROC)), &DefWindowProcW);

    struct Case {
        const char* Name;
        UINT Msg;
        bool WithOutputManager;
        bool Occluded;
        int Resizes;
    };
    const Case Cases[] = {
        {"occlusion notice", WM_OCCLUSION_STATUS, false, true, 0},
        {"size before any Start", WM_SIZE, false, false, 0},
        {"size during a run", WM_SIZE, true, false, 1},
        {"mouse move", WM_MOUSEMOVE, true, false, 0},
    };
    for (const Case& C : Cases) {
        if (C.WithOutputManager) TheOutputManager<FakeOutputManager> = std::make_unique<FakeOutputManager>();
        Occluded = false;
        PanelMessageArrived = false;
        Scripted.resizes = 0;
        SendMessageW(Panel, C.Msg, 0, 0);
        EXPECT_TRUE(PanelMessageArrived) << C.Name;
        EXPECT_EQ(Occluded.load(), C.Occluded) << C.Name;
        EXPECT_EQ(Scripted.resizes.load(), C.Resizes) << C.Name;
        TheOutputManager<FakeOutputManager>.reset();
    }

    // Toolkit events reach the procedure as the corresponding messages.
    PanelMessageArrived = false;
    Form.pnViewer->resize(400, 200);
    EXPECT_TRUE(PanelMessageArrived);

    Form.close();
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(Panel, GWLP_WNDPROC)), &DefWindowProcW);
    EXPECT_EQ(Form.OldViewerWndProc, nullptr);
    EXPECT_EQ(Form.ViewerWndProcInstance, nullptr);
}

TEST_F(FormTest, APanelDestroyedFromOutsideClosesTheForm) {
    auto& Form = MakeForm();
    const HWND Panel = Form.pnViewer->Handle();
    const auto Native = platform::sim::SimulatedWindow::Behind(platform::win32::HostWindowOf(Panel).get());
    ASSERT_NE(Native, nullptr);
    Native->DestroyFromOutside();
    ProcessEventsUntil([&] { return !Form.isVisible(); }, "the form to close");
    EXPECT_FALSE(IsWindow(Panel));
}

}  // namespace
