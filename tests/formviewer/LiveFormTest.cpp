// The program's own set-up on a private X server: the toolkit on its X11
// platform, the live X11 host behind the message box host, the real engine.
// The panel is the panel's own X window, shows a frame of the live desktop
// and follows the form's size. Skipped where Xvfb is missing.
#include <cstdlib>
#include <memory>

#include <QApplication>

#include <gtest/gtest.h>

#include "FormFixture.h"
#include "SkyriftEngine.h"
#include "XvfbServer.h"
#include "hosts/x11/X11Host.h"
#include "hosts/x11/X11Window.h"
#include "win32/WindowAccess.h"

namespace {

TEST(LiveFormTest, ThePanelShowsTheLiveDesktopAndFollowsTheForm) {
    if (!x11test::ProgramOnPath("Xvfb")) GTEST_SKIP() << "no Xvfb";
    x11test::XvfbServer Server("1024x768x24");
    ASSERT_TRUE(Server.Running());
    setenv("DISPLAY", Server.Display().c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "xcb");
    int Argc = 1;
    char Name[] = "formviewer_live_tests";
    char* Argv[] = {Name, nullptr};
    QApplication Application(Argc, Argv);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    const std::shared_ptr<platform::x11::X11Host> Live = platform::x11::X11Host::Open(Server.Display());
    ASSERT_TRUE(Live);
    BoxRecorder Recorder;
    platform::SetCurrentHost(Live);
    const auto Boxes = TMainThreadMessageBoxes::Install(
        &Application,
        [&](const std::wstring& Text, const std::wstring& Caption, uint32_t) { return Recorder.Present(Text, Caption); });
    {
        TQtMainUnitFrm<TSkyriftEngine> Form;
        Form.show();
        const std::shared_ptr<platform::IHostWindow> PanelHost = platform::win32::HostWindowOf(Form.pnViewer->Handle());
        auto* Panel = dynamic_cast<platform::x11::X11Window*>(PanelHost.get());
        ASSERT_NE(Panel, nullptr);
        EXPECT_EQ(Panel->Id(), Form.pnViewer->winId());

        Form.btStartClick();
        ProcessEventsUntil([&] { return Panel->Presenter().ShownCount() >= 1; }, "a frame in the panel");

        Form.resize(854 + 100, 322 + 50);
        ProcessEventsUntil(
            [&] {
                RECT Client{};
                GetClientRect(Form.pnViewer->Handle(), &Client);
                return Client.right == 600 && Client.bottom == 334;
            },
            "the panel's window to follow");

        Form.btStopClick();
        ProcessEventsUntil([&] { return Form.btStart->isEnabled(); }, "Stop to finish");
        EXPECT_TRUE(Recorder.Texts().empty());
        Form.close();
    }
    Boxes->StopRouting();
}

}  // namespace
