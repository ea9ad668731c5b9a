#include <thread>

#include "MessageRecorder.h"
#include "SimulatedWindowOf.h"
#include "TestWindow.h"

namespace {

using MessageQueueTest = RecordingWindowTest;

constexpr UINT kFirst = WM_USER + 1;
constexpr UINT kSecond = WM_USER + 2;
constexpr UINT kThird = WM_USER + 3;

TEST_F(MessageQueueTest, PostedMessagesComeOutInOrderWithQuitLast) {
    HWND hwnd = CreateRecordingWindow();
    PostQuitMessage(3);
    PostMessageW(hwnd, kFirst, 1, 10);
    PostMessageW(nullptr, kSecond, 2, 20);
    PostThreadMessageW(GetCurrentThreadId(), kThird, 3, 30);

    struct Expected {
        HWND hwnd;
        UINT message;
        WPARAM wParam;
        BOOL result;
    };
    const Expected expected[] = {{hwnd, kFirst, 1, TRUE}, {nullptr, kSecond, 2, TRUE},
                                 {nullptr, kThird, 3, TRUE}, {nullptr, WM_QUIT, 3, FALSE}};
    for (const Expected& e : expected) {
        MSG msg{};
        EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), e.result);
        EXPECT_EQ(msg.hwnd, e.hwnd);
        EXPECT_EQ(msg.message, e.message);
        EXPECT_EQ(msg.wParam, e.wParam);
    }
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "the quit request is taken once";
}

TEST_F(MessageQueueTest, NoRemoveLeavesTheMessageInPlace) {
    PostMessageW(nullptr, kFirst, 0, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, kFirst);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

    PostQuitMessage(0);
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, FiltersSelectByWindowAndRange) {
    HWND a = CreateRecordingWindow();
    HWND b = CreateRecordingWindow();
    PostMessageW(a, kFirst, 0, 0);
    PostMessageW(b, kSecond, 0, 0);
    PostMessageW(nullptr, kThird, 0, 0);
    PostQuitMessage(0);

    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, kSecond);
    EXPECT_FALSE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE)) << "a window filter sees neither quit nor others";
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, kThird, kThird, PM_REMOVE));
    EXPECT_EQ(msg.message, kThird);
    // With nothing left in its range, a range filter still gets the quit request.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, kThird, kThird, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    ASSERT_TRUE(PeekMessageW(&msg, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, kFirst);
}

TEST_F(MessageQueueTest, DispatchCallsTheProcedureAndTranslateOnlyTakesKeys) {
    HWND hwnd = CreateRecordingWindow();
    recorder.Clear();
    PostMessageW(hwnd, WM_KEYDOWN, 'A', 0);
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(TranslateMessage(&msg));
    DispatchMessageW(&msg);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(TranslateMessage(&msg));
    DispatchMessageW(&msg);
    const std::vector<UINT> expected = {WM_KEYDOWN, WM_MOUSEMOVE};
    EXPECT_EQ(recorder.Numbers(), expected);
    EXPECT_EQ(recorder.Messages()[1].lParam, MAKELPARAM(5, 6));
}

TEST_F(MessageQueueTest, BadWindowsAndThreadsAreRefused) {
    HWND gone = CreateRecordingWindow();
    DestroyWindow(gone);
    MSG msg{};
    SetLastError(0);
    EXPECT_EQ(GetMessageW(&msg, gone, 0, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PeekMessageW(&msg, gone, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostMessageW(gone, kFirst, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(SendMessageW(gone, kFirst, 0, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0, kFirst, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));
    EXPECT_FALSE(PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, QueueRefusesPostsBeyondItsLimit) {
    DWORD error = 0;
    int posted = 0;
    while (PostMessageW(nullptr, kFirst, 0, 0)) {
        if (++posted > 20000) break;
    }
    error = GetLastError();
    EXPECT_EQ(posted, 10000);
    EXPECT_EQ(error, DWORD(ERROR_NOT_ENOUGH_QUOTA));
    test_support::DiscardPendingMessages();
}

// The test clock makes timed waits give up at once, so each case sees what
// is there now.
TEST_F(MessageQueueTest, MessageWaitReportsObjectsBeforeInputAndTimesOutOnNothing) {
    HWND hwnd = CreateRecordingWindow();
    ShowWindow(hwnd, SW_SHOW);
    test_support::DiscardPendingMessages();
    struct Case {
        const char* name;
        bool setFirst;
        bool setSecond;
        bool post;
        bool nativeInput;  // arrives only when the wait pumps the window
        DWORD wakeMask;
        DWORD expected;
    };
    const Case cases[] = {
        {"nothing", false, false, false, false, QS_ALLINPUT, WAIT_TIMEOUT},
        {"second event", false, true, false, false, QS_ALLINPUT, WAIT_OBJECT_0 + 1},
        {"posted message", false, false, true, false, QS_ALLINPUT, WAIT_OBJECT_0 + 2},
        {"native input", false, false, false, true, QS_ALLINPUT, WAIT_OBJECT_0 + 2},
        {"event and message", true, false, true, false, QS_ALLINPUT, WAIT_OBJECT_0},
        {"message not asked for", false, false, true, false, 0, WAIT_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandleCloser first{CreateEventW(nullptr, TRUE, c.setFirst, nullptr)};
        HandleCloser second{CreateEventW(nullptr, TRUE, c.setSecond, nullptr)};
        const HANDLE events[] = {first.handle, second.handle};
        if (c.post) {
            ASSERT_TRUE(PostMessageW(hwnd, kFirst, 0, 0));
        }
        if (c.nativeInput) platform::sim::SimulatedWindowOf(hwnd)->SendInput(WM_MOUSEMOVE, 0, 0);
        EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 50, c.wakeMask), c.expected);
        test_support::DiscardPendingMessages();
    }
}

TEST_F(MessageQueueTest, MessageWaitWakesForAMessageFromAnotherThread) {
    const DWORD self = GetCurrentThreadId();
    std::thread poster([self] { PostThreadMessageW(self, kSecond, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    poster.join();
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, kSecond);
}

TEST_F(MessageQueueTest, MessageWaitRefusesBadArguments) {
    HandleCloser event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE many[MAXIMUM_WAIT_OBJECTS];
    for (HANDLE& handle : many) handle = event.handle;
    SetLastError(0);
    EXPECT_EQ(MsgWaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    const HANDLE closed[] = {reinterpret_cast<HANDLE>(uintptr_t(0xDEAD0))};
    EXPECT_EQ(MsgWaitForMultipleObjects(1, closed, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
