// The presentation loop pass by pass, with the fake engine: when it sets up,
// draws, rebuilds and ends, and in which order it tears down.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LoopFixture.h"
#include "win32/WindowAccess.h"

namespace {

using Journal = std::vector<std::string>;

const std::string kFinalWait = "WaitForThreadTermination terminate=set expected=clear";
const std::string kFreed = "ThreadManager freed terminate=closed expected=closed";

TOUTCOME CloseWindow(int, bool&) {
    PostMessageW(MainWindow, WM_CLOSE, 0, 0);
    return OUTCOME_SUCCESS;
}

TOUTCOME PostNoticeAndSucceed(int) {
    PostMessageW(MainWindow, WM_OCCLUSION_STATUS, 0, 0);
    return OUTCOME_SUCCESS;
}

using PresentationLoopTest = LoopFixture;

TEST_F(PresentationLoopTest, SetsUpOnTheFirstPassAndDrawsOnceVisible) {
    RECT client{};
    std::wstring title;
    bool shown = false;
    script.renderToWindow = [&](int call, bool& occluded) {
        GetClientRect(MainWindow, &client);
        auto window = platform::sim::SimulatedWindow::Behind(platform::win32::HostWindowOf(MainWindow).get());
        if (window) {
            title = window->Title();
            shown = window->IsShown();
        }
        return CloseWindow(call, occluded);
    };

    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(script.Journal(), (Journal{"OutputManager created", "InitializeOutput", "GetSharedSurfaceHandle",
                                       "StartThreads", "RenderToWindow", kFinalWait, kFreed,
                                       "OutputManager freed"}));
    const test_support::StartThreadsArguments& start = script.lastStart;
    EXPECT_EQ(start.singleOutput, -1);
    EXPECT_EQ(start.outputCount, 2);
    EXPECT_EQ(start.sharedSurfaceHandle, reinterpret_cast<HANDLE>(0x5eed));
    EXPECT_EQ(start.desktopBounds.left, -1920);
    EXPECT_EQ(start.desktopBounds.top, 0);
    EXPECT_EQ(start.desktopBounds.right, 1920);
    EXPECT_EQ(start.desktopBounds.bottom, 1080);
    EXPECT_NE(start.unexpectedErrorEvent, nullptr);
    EXPECT_NE(start.unexpectedErrorEvent, start.expectedErrorEvent);
    EXPECT_NE(start.expectedErrorEvent, start.terminateThreadsEvent);
    EXPECT_NE(start.unexpectedErrorEvent, start.terminateThreadsEvent);
    EXPECT_TRUE(script.renderGotThreadManagerPointerInfo);
    EXPECT_TRUE(BoxTexts().empty());

    EXPECT_EQ(client.right - client.left, 600);
    EXPECT_EQ(client.bottom - client.top, 335);
    EXPECT_EQ(title, L"Velmar Skyrift (converted from Halvern sample)");
    EXPECT_TRUE(shown);
}

TEST_F(PresentationLoopTest, TheChosenOutputReachesSetUpAndThreads) {
    script.outputCount = 1;
    EXPECT_EQ(Run({L"-OUTPUT", L"3"}), 0);
    EXPECT_EQ(script.initializeSingleOutputs, std::vector<INT>{3});
    EXPECT_EQ(script.lastStart.singleOutput, 3);
    EXPECT_EQ(script.lastStart.outputCount, 1);
}

class QuitCodeTest : public LoopFixture, public testing::WithParamInterface<int> {};

TEST_P(QuitCodeTest, IsTheExitCode) {
    const int code = GetParam();
    script.renderToWindow = [code](int, bool&) {
        PostQuitMessage(code);
        return OUTCOME_SUCCESS;
    };
    EXPECT_EQ(Run(), code);
    EXPECT_EQ(script.Journal().back(), "OutputManager freed");
}

INSTANTIATE_TEST_SUITE_P(Codes, QuitCodeTest, testing::Values(0, 7, -1));

TEST_F(PresentationLoopTest, AnExpectedErrorTearsDownInOrderAndWaitsBeforeTheRebuild) {
    script.renderToWindow = [](int call, bool& occluded) {
        return call == 1 ? OUTCOME_EXPECTED_ERROR : CloseWindow(call, occluded);
    };

    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(script.Journal(),
              (Journal{"OutputManager created", "InitializeOutput", "GetSharedSurfaceHandle", "StartThreads",
                       "RenderToWindow", "WaitForThreadTermination terminate=set expected=set",
                       "ReleaseThreads terminate=clear expected=clear", "ReleaseResources", "Wait",
                       "InitializeOutput", "GetSharedSurfaceHandle", "StartThreads", "RenderToWindow", kFinalWait,
                       kFreed, "OutputManager freed"}));
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(PresentationLoopTest, PendingMessagesAreHandledBeforeTheRebuild) {
    script.renderToWindow = [this](int call, bool& occluded) {
        if (call > 1) return CloseWindow(call, occluded);
        script.journalResizes = true;
        PostMessageW(MainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
        return OUTCOME_EXPECTED_ERROR;
    };

    EXPECT_EQ(Run(), 0);

    const Journal journal = script.Journal();
    const auto render = std::find(journal.begin(), journal.end(), "RenderToWindow");
    ASSERT_NE(render, journal.end());
    ASSERT_GE(journal.end() - render, 3);
    EXPECT_EQ(render[1], "NotifyWindowResized");
    EXPECT_EQ(render[2], "WaitForThreadTermination terminate=set expected=set");
}

TEST_F(PresentationLoopTest, EveryRebuildWaitsFirst) {
    script.initializeOutput = [](int call) { return call <= 3 ? OUTCOME_EXPECTED_ERROR : PostNoticeAndSucceed(call); };

    EXPECT_EQ(Run(), 0);

    Journal setUpsAndWaits;
    for (const std::string& entry : script.Journal()) {
        if (entry == "InitializeOutput" || entry == "Wait") setUpsAndWaits.push_back(entry);
    }
    EXPECT_EQ(setUpsAndWaits, (Journal{"InitializeOutput", "Wait", "InitializeOutput", "Wait", "InitializeOutput",
                                       "Wait", "InitializeOutput"}));
}

namespace dispatch_record {
WNDPROC originalProcedure = nullptr;
std::vector<UINT> messages;

LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    messages.push_back(message);
    return CallWindowProcW(originalProcedure, window, message, wParam, lParam);
}
}  // namespace dispatch_record

TEST_F(PresentationLoopTest, TheOcclusionNoticeIsTakenButNeverDispatched) {
    dispatch_record::messages.clear();
    script.initializeOutput = [](int call) {
        dispatch_record::originalProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&dispatch_record::Record)));
        PostMessageW(MainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
        return PostNoticeAndSucceed(call);
    };

    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(script.renderCalls.load(), 1);  // the notice was taken
    const auto& seen = dispatch_record::messages;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_OCCLUSION_STATUS), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), static_cast<UINT>(WM_SIZE)), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), static_cast<UINT>(WM_CLOSE)), 1);
}

TEST_F(PresentationLoopTest, EachWindowSizeMessageNotifiesOnce) {
    LRESULT result = -1;
    int resizesBySend = 0;
    int resizesByUser = 0;
    script.renderToWindow = [&](int call, bool& occluded) {
        if (call == 1) {
            const int before = script.resizes;
            result = SendMessageW(MainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
            resizesBySend = script.resizes - before;
            // A user's resize arrives through the queue on the next pass.
            platform::sim::SimulatedWindow::Behind(platform::win32::HostWindowOf(MainWindow).get())
                ->Resize(1024, 768);
            script.resizes = 0;
            return OUTCOME_SUCCESS;
        }
        resizesByUser = script.resizes;
        return CloseWindow(call, occluded);
    };

    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(resizesBySend, 1);
    EXPECT_EQ(resizesByUser, 1);
}

// ---- outcomes that rebuild and outcomes that end the loop

struct OutcomeCase {
    const char* name;
    TOUTCOME (*initializeOutput)(int call);
    TOUTCOME (*startThreads)(int call);
    TOUTCOME (*renderToWindow)(int call, bool& occluded);
    HANDLE (*sharedSurfaceHandle)();
    Journal journal;
    std::vector<std::wstring> boxes;
};

std::string NameOf(const testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; }
void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

TOUTCOME SucceedOnce(int call) { return call == 1 ? OUTCOME_SUCCESS : OUTCOME_UNEXPECTED_ERROR; }
HANDLE SomeHandle() { return reinterpret_cast<HANDLE>(0x5eed); }

class LoopOutcomeTest : public LoopFixture, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(LoopOutcomeTest, FollowsTheOutcome) {
    const OutcomeCase& c = GetParam();
    script.initializeOutput = c.initializeOutput;
    script.startThreads = c.startThreads;
    script.renderToWindow = c.renderToWindow;
    script.sharedSurfaceHandle = c.sharedSurfaceHandle;

    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(script.Journal(), c.journal);
    EXPECT_EQ(BoxTexts(), c.boxes);
    for (const auto& box : host->MessageBoxes().Shown()) EXPECT_EQ(box.caption, L"Error");
}

const Journal kRebuildAfterStart = {"OutputManager created",
                                    "InitializeOutput",
                                    "GetSharedSurfaceHandle",
                                    "StartThreads",
                                    "WaitForThreadTermination terminate=set expected=set",
                                    "ReleaseThreads terminate=clear expected=clear",
                                    "ReleaseResources",
                                    "Wait",
                                    "InitializeOutput",
                                    "GetSharedSurfaceHandle",
                                    "StartThreads",
                                    "RenderToWindow",
                                    kFinalWait,
                                    kFreed,
                                    "OutputManager freed"};

INSTANTIATE_TEST_SUITE_P(
    Rebuilds, LoopOutcomeTest,
    testing::Values(
        OutcomeCase{"ExpectedFromSetUp",
                    [](int call) { return call == 1 ? OUTCOME_EXPECTED_ERROR : PostNoticeAndSucceed(call); },
                    SucceedOnce, CloseWindow, SomeHandle,
                    // No thread was started, so the events were never handed out.
                    {"OutputManager created", "InitializeOutput", "WaitForThreadTermination", "ReleaseThreads",
                     "ReleaseResources", "Wait", "InitializeOutput", "GetSharedSurfaceHandle", "StartThreads",
                     "RenderToWindow", kFinalWait, kFreed, "OutputManager freed"},
                    {}},
        OutcomeCase{"ExpectedFromStartThreads", PostNoticeAndSucceed,
                    [](int call) { return call == 1 ? OUTCOME_EXPECTED_ERROR : OUTCOME_SUCCESS; }, CloseWindow,
                    SomeHandle, kRebuildAfterStart, {}},
        OutcomeCase{"ExpectedErrorEventFromACaptureThread", PostNoticeAndSucceed,
                    [](int call) {
                        if (call == 1) SetEvent(Script().lastStart.expectedErrorEvent);
                        return OUTCOME_SUCCESS;
                    },
                    CloseWindow, SomeHandle, kRebuildAfterStart, {}}),
    NameOf);

INSTANTIATE_TEST_SUITE_P(
    Ends, LoopOutcomeTest,
    testing::Values(
        OutcomeCase{"UnexpectedFromSetUp", [](int) { return OUTCOME_UNEXPECTED_ERROR; }, SucceedOnce, CloseWindow,
                    SomeHandle,
                    {"OutputManager created", "InitializeOutput", "WaitForThreadTermination", "ThreadManager freed",
                     "OutputManager freed"},
                    {}},
        OutcomeCase{"NoSharedSurfaceHandle", PostNoticeAndSucceed, SucceedOnce, CloseWindow,
                    [] { return HANDLE{nullptr}; },
                    {"OutputManager created", "InitializeOutput", "GetSharedSurfaceHandle",
                     "WaitForThreadTermination", "ThreadManager freed", "OutputManager freed"},
                    {L"Failed to get handle of shared surface"}},
        OutcomeCase{"UnexpectedFromStartThreads", PostNoticeAndSucceed, [](int) { return OUTCOME_UNEXPECTED_ERROR; },
                    CloseWindow, SomeHandle,
                    {"OutputManager created", "InitializeOutput", "GetSharedSurfaceHandle", "StartThreads",
                     kFinalWait, kFreed, "OutputManager freed"},
                    {}},
        OutcomeCase{"UnexpectedFromRender", PostNoticeAndSucceed, SucceedOnce,
                    [](int, bool&) { return OUTCOME_UNEXPECTED_ERROR; }, SomeHandle,
                    {"OutputManager created", "InitializeOutput", "GetSharedSurfaceHandle", "StartThreads",
                     "RenderToWindow", kFinalWait, kFreed, "OutputManager freed"},
                    {}},
        OutcomeCase{"UnknownOutcomeFromRender", PostNoticeAndSucceed, SucceedOnce,
                    [](int, bool&) { return TOUTCOME{7}; }, SomeHandle,
                    {"OutputManager created", "InitializeOutput", "GetSharedSurfaceHandle", "StartThreads",
                     "RenderToWindow", kFinalWait, kFreed, "OutputManager freed"},
                    {}},
        OutcomeCase{"UnexpectedErrorEventFromACaptureThread", PostNoticeAndSucceed,
                    [](int) {
                        SetEvent(Script().lastStart.unexpectedErrorEvent);
                        return OUTCOME_SUCCESS;
                    },
                    CloseWindow, SomeHandle,
                    {"OutputManager created", "InitializeOutput", "GetSharedSurfaceHandle", "StartThreads",
                     kFinalWait, kFreed, "OutputManager freed"},
                    {}},
        OutcomeCase{"BothEventsAtOnce", PostNoticeAndSucceed,
                    [](int) {
                        SetEvent(Script().lastStart.expectedErrorEvent);
                        SetEvent(Script().lastStart.unexpectedErrorEvent);
                        return OUTCOME_SUCCESS;
                    },
                    CloseWindow, SomeHandle,
                    {"OutputManager created", "InitializeOutput", "GetSharedSurfaceHandle", "StartThreads",
                     "WaitForThreadTermination terminate=set expected=set", kFreed, "OutputManager freed"},
                    {}}),
    NameOf);

// ---- start-up failures

struct StartUpFailure {
    const char* name;
    const char* call;
    uint32_t nth;
    HRESULT code;
    const wchar_t* box;
};

void PrintTo(const StartUpFailure& c, std::ostream* out) { *out << c.name; }

class StartUpFailureTest : public LoopFixture, public testing::WithParamInterface<StartUpFailure> {};

TEST_P(StartUpFailureTest, ShowsItsMessageAndEndsWithZero) {
    const StartUpFailure& c = GetParam();
    host->Faults().FailCall(c.call, c.nth, c.code);

    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(script.Journal(), (Journal{"OutputManager created", "OutputManager freed"}));
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{c.box});
    for (const auto& box : host->MessageBoxes().Shown()) EXPECT_EQ(box.caption, L"Error");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpFailureTest,
    testing::Values(
        StartUpFailure{"Cursor", "LoadCursorW", 1, ERROR_RESOURCE_NAME_NOT_FOUND, L"Cursor load failed with 8000FFFF"},
        StartUpFailure{"WindowClass", "RegisterClassExW", 1, ERROR_NOT_ENOUGH_MEMORY,
                       L"Failed to Register Window Class"},
        StartUpFailure{"Window", "CreateWindowExW", 1, ERROR_NOT_ENOUGH_MEMORY, L"CreateWindow error"},
        StartUpFailure{"UnexpectedErrorEvent", "CreateEventW", 1, ERROR_NOT_ENOUGH_MEMORY,
                       L"UnexpectedErrorEvent creation failed with 8000FFFF"},
        StartUpFailure{"ExpectedErrorEvent", "CreateEventW", 2, ERROR_NOT_ENOUGH_MEMORY,
                       L"ExpectedErrorEvent creation failed with 8000FFFF"},
        StartUpFailure{"TerminateThreadsEvent", "CreateEventW", 3, ERROR_NOT_ENOUGH_MEMORY,
                       L"TerminateThreadsEvent creation failed with 8000FFFF"}),
    [](const testing::TestParamInfo<StartUpFailure>& info) { return std::string(info.param.name); });

}  // namespace
