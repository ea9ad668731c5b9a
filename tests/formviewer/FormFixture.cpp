#include "FormFixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "InstallSimulatedHost.h"

QApplication& TestApplication() {
    static QApplication* const Application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int Argc = 1;
        static char Name[] = "formviewer_tests";
        static char* Argv[] = {Name, nullptr};
        return new QApplication(Argc, Argv);
    }();
    return *Application;
}

HostFixture::HostFixture() {
    TestApplication();
    Host = platform::sim::InstallSimulatedHostForTest();
    Boxes = TMainThreadMessageBoxes::Install(
        &TestApplication(),
        [this](const std::wstring& Text, const std::wstring& Caption, uint32_t) { return Recorder.Present(Text, Caption); });
}

HostFixture::~HostFixture() { Boxes->StopRouting(); }

int BoxRecorder::Present(const std::wstring& Text, const std::wstring& Caption) {
    const bool OnMainThread = QThread::currentThread() == TestApplication().thread();
    std::lock_guard Lock(Mutex);
    Shown.push_back(ShownBox{Text, Caption, OnMainThread});
    return IDOK;
}

std::vector<ShownBox> BoxRecorder::Boxes() const {
    std::lock_guard Lock(Mutex);
    return Shown;
}

std::vector<std::wstring> BoxRecorder::Texts() const {
    std::vector<std::wstring> Result;
    for (const ShownBox& Box : Boxes()) Result.push_back(Box.Text);
    return Result;
}

bool ProcessEventsUntil(const std::function<bool()>& Done, const char* What) {
    // Wakes the wait below now and then, whatever else happens; the deadline
    // is only a bound against a hang.
    QTimer Wake;
    Wake.start(5);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > Deadline) {
            ADD_FAILURE() << "timed out waiting for " << What;
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}
