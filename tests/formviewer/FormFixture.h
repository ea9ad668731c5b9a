// Runs the main form on Qt's offscreen platform over a fresh simulated host,
// with the program's main-thread message boxes in front of its own (its boxes are
// recorded instead of shown), and leaves no run, form or flag behind.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include "MainThreadMessageBoxes.h"
#include "QtMainUnitFrm.h"
#include "hosts/sim/SimulatedHost.h"

inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

// The one application object of the test program.
QApplication& TestApplication();

struct ShownBox {
    std::wstring Text;
    std::wstring Caption;
    bool OnMainThread = false;
};

// The boxes the message box host was asked to show, oldest first.
class BoxRecorder {
public:
    int Present(const std::wstring& Text, const std::wstring& Caption);
    std::vector<ShownBox> Boxes() const;
    std::vector<std::wstring> Texts() const;

private:
    mutable std::mutex Mutex;
    std::vector<ShownBox> Shown;
};

// Processes the main thread's events until `Done` holds; false (with a test
// failure) when it does not within a generous bound.
bool ProcessEventsUntil(const std::function<bool()>& Done, const char* What);

// A fresh simulated host with the program's main-thread message boxes in front of its own.
class HostFixture : public testing::Test {
protected:
    HostFixture();
    ~HostFixture() override;

    std::shared_ptr<platform::sim::SimulatedHost> Host;
    BoxRecorder Recorder;
    std::shared_ptr<TMainThreadMessageBoxes> Boxes;
};

template <class TEngine>
class FormFixture : public HostFixture {
protected:
    using TForm = TQtMainUnitFrm<TEngine>;
    using TOutputManagerType = typename TEngine::TOutputManagerType;

    ~FormFixture() override {
        if (Form) {
            EndRun();
            Form.reset();
        }
        TheOutputManager<TOutputManagerType>.reset();
        Occluded = false;
        PanelMessageArrived = false;
    }

    TForm& MakeForm() {
        Form = std::make_unique<TForm>();
        Form->show();
        return *Form;
    }

    // Presses Stop when it can be pressed and waits until Stop has finished.
    void EndRun() {
        if (Form->btStop->isEnabled()) Form->btStopClick();
        ProcessEventsUntil([&] { return !Form->IsLoopRunning() && !Form->IsStopPending(); }, "the run to end");
    }

    // Memo's lines after its first, empty one.
    QStringList ReportLines() const {
        QStringList Lines = Form->Memo->toPlainText().split(QLatin1Char('\n'));
        EXPECT_EQ(Lines.value(0), QString()) << "Memo starts with one empty line";
        Lines.removeFirst();
        return Lines;
    }

    std::unique_ptr<TForm> Form;
};
