// Capture runs with the fake engine: what Start hands the loop, a loop thread
// that cannot be made, the report lines of each way a run ends, Stop while the
// loop thread is busy, closing the form during a run, and Start after a run
// that ended on an error.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "FakeEngine.h"
#include "FormFixture.h"

namespace {

using test_support::FakeEngine;
using test_support::FakeOutputManager;
using Journal = std::vector<std::string>;

class RunTest : public FormFixture<FakeEngine> {
protected:
    RunTest() { test_support::SetScript(&Scripted); }
    ~RunTest() override {
        // The run must be over before the script goes; a held wait lets go.
        BackOffReleased = true;
        if (Form) EndRun();
        Form.reset();
        test_support::SetScript(nullptr);
    }

    void StartAndWaitForDrawing() {
        const int Before = Scripted.renderCalls;
        Form->btStartClick();
        ProcessEventsUntil([&] { return Scripted.renderCalls > Before; }, "drawing");
    }

    // The first drawing meets an expected error; the back-off wait before the
    // rebuild holds the loop thread until BackOffReleased. Returns once the
    // loop thread is in that wait.
    TForm& StartAndHoldInBackOffWait() {
        Scripted.renderToWindow = [](int Call, bool&) { return Call == 1 ? OUTCOME_EXPECTED_ERROR : OUTCOME_SUCCESS; };
        Scripted.dynamicWait = [this](int) {
            InBackOffWait = true;
            while (!BackOffReleased) std::this_thread::yield();
        };
        TForm& Started = MakeForm();
        Started.btStartClick();
        ProcessEventsUntil([&] { return InBackOffWait.load(); }, "the back-off wait");
        return Started;
    }

    static bool IsSet(HANDLE Event) { return WaitForSingleObjectEx(Event, 0, FALSE) == WAIT_OBJECT_0; }

    test_support::EngineScript Scripted;
    std::atomic<bool> InBackOffWait{false};
    std::atomic<bool> BackOffReleased{false};
};

TEST_F(RunTest, StartHandsTheOutputChoiceAndThePanelToTheLoop) {
    struct Case {
        bool AllOutputs;
        int Spin;
        INT Expected;
    };
    auto& Form = MakeForm();
    for (const Case C : {Case{true, 3, -1}, Case{false, 3, 3}, Case{false, 0, 0}, Case{false, 15, 15}}) {
        Form.chkDupAllOutputs->setChecked(C.AllOutputs);
        Form.spnOutput->setValue(C.Spin);
        StartAndWaitForDrawing();
        EXPECT_EQ(Form.SingleOutput, C.Expected);
        EXPECT_EQ(Scripted.initializeSingleOutputs.back(), C.Expected);
        EXPECT_EQ(Scripted.initializeWindows.back(), Form.pnViewer->Handle());
        EndRun();
    }
}

TEST_F(RunTest, StartStopStartMakesANewManagerAndThreadWithTheSameEvents) {
    auto& Form = MakeForm();
    StartAndWaitForDrawing();
    EXPECT_FALSE(Form.btStart->isEnabled());
    EXPECT_TRUE(Form.btStop->isEnabled());
    const HANDLE FirstTerminate = Scripted.lastStart.terminateThreadsEvent;
    const HANDLE FirstUnexpected = Scripted.lastStart.unexpectedErrorEvent;
    EndRun();
    EXPECT_TRUE(Form.btStart->isEnabled());
    EXPECT_FALSE(Form.btStop->isEnabled());
    EXPECT_EQ(TheOutputManager<FakeOutputManager>, nullptr);
    EXPECT_FALSE(IsSet(FirstTerminate)) << "Stop resets TerminateThreadsEvent";
    ProcessEventsUntil([&] { return Form.OutputLoopThread == nullptr; }, "the loop thread to free itself");

    StartAndWaitForDrawing();
    // The first thread object is gone, so this is a new one, whose run made
    // its own thread manager.
    EXPECT_NE(Form.OutputLoopThread.get(), nullptr);
    EXPECT_EQ(Scripted.threadManagersMade.load(), 2);
    EXPECT_EQ(Scripted.outputManagersMade.load(), 2);
    EXPECT_EQ(Scripted.outputManagersAlive.load(), 1);
    EXPECT_EQ(Scripted.lastStart.terminateThreadsEvent, FirstTerminate);
    EXPECT_EQ(Scripted.lastStart.unexpectedErrorEvent, FirstUnexpected);
    EXPECT_EQ(Scripted.terminateClearAtStart, (std::vector<bool>{true, true}));
    EndRun();

    const Journal Run{"OutputManager created",
                      "InitializeOutput",
                      "GetSharedSurfaceHandle",
                      "StartThreads",
                      "RenderToWindow",
                      "WaitForThreadTermination terminate=set expected=clear",
                      "ThreadManager freed terminate=set expected=clear",
                      "OutputManager freed"};
    Journal Expected = Run;
    Expected.insert(Expected.end(), Run.begin(), Run.end());
    EXPECT_EQ(Scripted.Journal(), Expected);
}

TEST_F(RunTest, ALoopThreadThatCannotBeMadeLeavesTheFormIdleWithItsLine) {
    Host->Faults().FailCall("CreateThread", 1, ERROR_NOT_ENOUGH_MEMORY);
    auto& Form = MakeForm();
    Form.btStartClick();
    EXPECT_FALSE(Form.IsLoopRunning());
    EXPECT_TRUE(Form.btStart->isEnabled());
    EXPECT_FALSE(Form.btStop->isEnabled());
    EXPECT_EQ(TheOutputManager<FakeOutputManager>, nullptr);
    EXPECT_EQ(ReportLines(), QStringList{"OutputLoopThread creation failed"});

    StartAndWaitForDrawing();
    EXPECT_TRUE(Form.IsLoopRunning()) << "the next Start runs";
    EndRun();
}

TEST_F(RunTest, EachWayARunEndsGivesItsLines) {
    struct Case {
        const char* Name;
        std::function<void(test_support::EngineScript&)> Arrange;
        QStringList LinesBeforeStop;  // after "Output Thread Started"
    };
    const QStringList Waits{"WaitForThreadTermination-Start", "WaitForThreadTermination-End"};
    const Case Cases[] = {
        {"stopped", [](test_support::EngineScript&) {}, {}},
        {"capture thread's unexpected error",
         [](test_support::EngineScript& S) {
             S.renderToWindow = [&S](int, bool&) {
                 SetEvent(S.lastStart.unexpectedErrorEvent);
                 return OUTCOME_SUCCESS;
             };
         },
         QStringList{"LoopThread - UnexpectedErrorEvent"} + Waits},
        {"unexpected outcome of drawing",
         [](test_support::EngineScript& S) { S.renderToWindow = [](int, bool&) { return OUTCOME_UNEXPECTED_ERROR; }; }, Waits},
        {"no shared surface handle", [](test_support::EngineScript& S) { S.sharedSurfaceHandle = [] { return HANDLE(nullptr); }; },
         {"Failed to get handle of shared surface"}},
    };
    for (const Case& C : Cases) {
        test_support::EngineScript Fresh;
        test_support::SetScript(&Fresh);
        C.Arrange(Fresh);
        auto& Form = MakeForm();
        Form.btStartClick();
        if (!C.LinesBeforeStop.isEmpty()) {
            // The run ends by itself; the form shows it running until Stop.
            ProcessEventsUntil([&] { return !Form.IsLoopRunning(); }, C.Name);
            EXPECT_FALSE(Form.btStart->isEnabled()) << C.Name;
            EXPECT_TRUE(Form.btStop->isEnabled()) << C.Name;
            EXPECT_NE(TheOutputManager<FakeOutputManager>, nullptr) << C.Name;
            EXPECT_EQ(ReportLines(), (QStringList{"Output Thread Started"} + C.LinesBeforeStop)) << C.Name;
            EndRun();
        } else {
            ProcessEventsUntil([&] { return Fresh.renderCalls > 0; }, C.Name);
            EndRun();
            EXPECT_EQ(ReportLines(), (QStringList{"Output Thread Started", "Received Terminate"} + Waits)) << C.Name;
        }
        EXPECT_TRUE(Form.btStart->isEnabled()) << C.Name;
        EXPECT_EQ(Fresh.outputManagersAlive.load(), 0) << C.Name;
        Form.close();
        this->Form.reset();
        EXPECT_EQ(Recorder.Boxes().size(), 0u) << C.Name;
        test_support::SetScript(&Scripted);
    }
}

TEST_F(RunTest, StopDuringTheBackOffWaitFinishesOnceTheLoopThreadHasEnded) {
    auto& Form = StartAndHoldInBackOffWait();
    Form.btStopClick();
    // Stop's wait is over, the loop thread is not: the form runs on.
    EXPECT_TRUE(Form.IsStopPending());
    EXPECT_FALSE(Form.btStart->isEnabled());
    EXPECT_FALSE(Form.btStop->isEnabled());
    EXPECT_NE(TheOutputManager<FakeOutputManager>, nullptr);
    EXPECT_EQ(ReportLines(), (QStringList{"Output Thread Started", "WaitForThreadTermination-Start",
                                          "WaitForThreadTermination-End"}));
    Form.btStopClick();  // pressing again changes nothing
    EXPECT_TRUE(Form.IsStopPending());

    BackOffReleased = true;
    ProcessEventsUntil([&] { return !Form.IsStopPending(); }, "Stop to finish");
    EXPECT_TRUE(Form.btStart->isEnabled());
    EXPECT_EQ(TheOutputManager<FakeOutputManager>, nullptr);
    EXPECT_FALSE(IsSet(Scripted.lastStart.terminateThreadsEvent));
    // The pass in the wait still set up again before the request was seen.
    EXPECT_EQ(ReportLines(), (QStringList{"Output Thread Started", "WaitForThreadTermination-Start",
                                          "WaitForThreadTermination-End", "Received Terminate",
                                          "WaitForThreadTermination-Start", "WaitForThreadTermination-End"}));
    const Journal Entries = Scripted.Journal();
    const Journal Last{"Wait",
                       "InitializeOutput",
                       "GetSharedSurfaceHandle",
                       "StartThreads",
                       "WaitForThreadTermination terminate=set expected=clear",
                       "ThreadManager freed terminate=set expected=clear",
                       "OutputManager freed"};
    ASSERT_GE(Entries.size(), Last.size());
    EXPECT_EQ(Journal(Entries.end() - Last.size(), Entries.end()), Last);
}

TEST_F(RunTest, AWorkerBoxDuringStopsWaitIsShownOnTheMainThread) {
    // Stop's wait takes real time here, so that the box arrives during it.
    Host->Clock().SetWaitScale(1.0);
    std::atomic<bool> InWait{false};
    std::atomic<int> Answer{0};
    Scripted.renderToWindow = [](int Call, bool&) { return Call == 1 ? OUTCOME_EXPECTED_ERROR : OUTCOME_SUCCESS; };
    Scripted.dynamicWait = [&](int) {
        InWait = true;
        Answer = MessageBoxW(nullptr, L"raised while the form stops", L"Error", MB_OK);
    };
    auto& Form = MakeForm();
    Form.btStartClick();
    ProcessEventsUntil([&] { return InWait.load(); }, "the back-off wait");
    Form.btStopClick();
    EndRun();

    ASSERT_EQ(Recorder.Boxes().size(), 1u);
    EXPECT_EQ(Recorder.Boxes()[0].Text, L"raised while the form stops");
    EXPECT_TRUE(Recorder.Boxes()[0].OnMainThread);
    EXPECT_EQ(Answer.load(), IDOK);
    EXPECT_EQ(Host->MessageBoxes().Shown().size(), 0u) << "not shown by the host underneath";
}

TEST_F(RunTest, ClosingTheFormDuringARunEndsTheRunFirst) {
    auto& Form = StartAndHoldInBackOffWait();
    Form.close();
    EXPECT_TRUE(Form.isVisible()) << "the close waits for the run";
    EXPECT_NE(Form.TerminateThreadsEvent.Get(), nullptr);
    BackOffReleased = true;
    ProcessEventsUntil([&] { return !Form.isVisible(); }, "the form to close");

    EXPECT_EQ(Form.TerminateThreadsEvent.Get(), nullptr) << "FormClose ran";
    EXPECT_EQ(Form.ThreadTerminatedEvent.Get(), nullptr);
    EXPECT_EQ(Form.ViewerWndProcInstance, nullptr);
    const Journal Entries = Scripted.Journal();
    ASSERT_GE(Entries.size(), 2u);
    EXPECT_EQ(Entries[Entries.size() - 2], "ThreadManager freed terminate=set expected=clear");
    EXPECT_EQ(Entries.back(), "OutputManager freed");
}

// A pass that finds a flag set spends itself clearing it (the occlusion
// first, then the panel's message) and drawing goes on in the pass after.
// (The panel itself may mark messages at any time, so only the occlusion,
// which nothing else reports here, is looked at directly.)
TEST_F(RunTest, EachNoticeCostsOnePassAndDrawingGoesOn) {
    std::atomic<bool> OccludedAtSecond{true};
    Scripted.renderToWindow = [&](int Call, bool& PassOccluded) {
        if (Call == 1) {
            PassOccluded = true;  // the swap chain says the panel cannot be seen
            PanelMessageArrived = true;
        } else if (Call == 2) {
            OccludedAtSecond = Occluded.load();
        }
        return OUTCOME_SUCCESS;
    };
    MakeForm();
    Form->btStartClick();
    ProcessEventsUntil([&] { return Scripted.renderCalls >= 3; }, "drawing after the notices");
    EXPECT_FALSE(OccludedAtSecond.load()) << "the occlusion was cleared before drawing again";
    EndRun();
}

// The rebuild after an expected error, and the end of the run, in order.
TEST_F(RunTest, TheRebuildAndTheEndTearDownInOrder) {
    Scripted.renderToWindow = [](int Call, bool&) { return Call == 1 ? OUTCOME_EXPECTED_ERROR : OUTCOME_SUCCESS; };
    MakeForm();
    Form->btStartClick();
    ProcessEventsUntil([&] { return Scripted.renderCalls >= 2; }, "drawing after the rebuild");
    EndRun();
    const Journal Expected{"OutputManager created",
                           "InitializeOutput",
                           "GetSharedSurfaceHandle",
                           "StartThreads",
                           "RenderToWindow",
                           "WaitForThreadTermination terminate=set expected=set",
                           "ReleaseThreads terminate=clear expected=clear",
                           "ReleaseResources",
                           "Wait",
                           "InitializeOutput",
                           "GetSharedSurfaceHandle",
                           "StartThreads",
                           "RenderToWindow",
                           "WaitForThreadTermination terminate=set expected=clear",
                           "ThreadManager freed terminate=set expected=clear",
                           "OutputManager freed"};
    EXPECT_EQ(Scripted.Journal(), Expected);
}

TEST_F(RunTest, StartAfterARunEndedOnAnErrorRunsNormally) {
    Scripted.renderToWindow = [this](int Call, bool&) {
        // The first run: a capture thread's unexpected error, and an expected
        // one that nobody rebuilt for.
        if (Call == 1) {
            SetEvent(Scripted.lastStart.expectedErrorEvent);
            SetEvent(Scripted.lastStart.unexpectedErrorEvent);
        }
        return OUTCOME_SUCCESS;
    };
    auto& Form = MakeForm();
    Form.btStartClick();
    ProcessEventsUntil([&] { return !Form.IsLoopRunning(); }, "the run to end on its error");
    EndRun();
    const int RendersOfFirstRun = Scripted.renderCalls;

    Form.btStartClick();
    ProcessEventsUntil([&] { return Scripted.renderCalls > RendersOfFirstRun + 10; }, "drawing in the second run");
    EXPECT_TRUE(Form.IsLoopRunning());
    EXPECT_EQ(Scripted.initializeCalls.load(), 2) << "no rebuild right after the first set-up";
    EXPECT_EQ(Scripted.waitCalls.load(), 0);
    EndRun();
    EXPECT_EQ(ReportLines().count("LoopThread - UnexpectedErrorEvent"), 1);
}

}  // namespace
