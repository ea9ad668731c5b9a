#include <atomic>
#include <thread>

#include "MessageRecorder.h"
#include "TestWindow.h"

namespace {

using CrossThreadMessageTest = RecordingWindowTest;

constexpr UINT kEcho = WM_USER + 10;  // answers wParam + 1
constexpr UINT kPing = WM_USER + 11;  // sends kEcho to the window in lParam
constexpr UINT kDone = WM_USER + 12;

std::atomic<DWORD> echoThread{0};

LRESULT CALLBACK EchoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kEcho:
            echoThread = GetCurrentThreadId();
            return LRESULT(wParam + 1);
        case kPing:
            return SendMessageW(reinterpret_cast<HWND>(lParam), kEcho, wParam, 0) + 100;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

HWND CreateEchoWindow() {
    EXPECT_NE(test_support::RegisterTestWindowClass(L"SkyriftEchoWindow", EchoProc), 0);
    return CreateWindowExW(0, L"SkyriftEchoWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           nullptr, nullptr);
}

// Runs the calling thread's message loop until kDone arrives.
void PumpUntilDone() {
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0 && msg.message != kDone) DispatchMessageW(&msg);
}

TEST_F(CrossThreadMessageTest, SentMessageRunsOnTheOwnerThreadAndBlocksTheSender) {
    HWND hwnd = CreateEchoWindow();
    ASSERT_NE(hwnd, nullptr);
    std::atomic<LRESULT> answer{0};
    std::thread sender([&] {
        answer = SendMessageW(hwnd, kEcho, 41, 0);
        PostMessageW(hwnd, kDone, 0, 0);
    });
    PumpUntilDone();
    sender.join();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(echoThread.load(), GetCurrentThreadId());
    DestroyWindow(hwnd);
}

TEST_F(CrossThreadMessageTest, SendersHandleWhatIsSentToThemWhileTheyWait) {
    // Main owns `mine`; the other thread owns `theirs` and sends kPing to
    // `mine`, whose procedure sends kEcho back to `theirs` while the other
    // thread is still waiting for its answer.
    HWND mine = CreateEchoWindow();
    std::atomic<LRESULT> answer{0};
    std::thread other([&] {
        HWND theirs = CreateEchoWindow();
        answer = SendMessageW(mine, kPing, 1, reinterpret_cast<LPARAM>(theirs));
        DestroyWindow(theirs);
        PostMessageW(mine, kDone, 0, 0);
    });
    PumpUntilDone();
    other.join();
    EXPECT_EQ(answer.load(), 102);
    DestroyWindow(mine);
}

TEST_F(CrossThreadMessageTest, SendToAWindowWhoseThreadEndsDoesNotHang) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE finish = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> hwnd{nullptr};
    std::thread owner([&] {
        hwnd = CreateEchoWindow();
        SetEvent(ready);
        WaitForSingleObject(finish, INFINITE);  // never looks at its messages
    });
    WaitForSingleObject(ready, INFINITE);
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        // Answered 0 whether it was queued before the owner ended or refused after.
        EXPECT_EQ(SendMessageW(hwnd.load(), kEcho, 1, 0), 0);
        returned = true;
    });
    SetEvent(finish);
    owner.join();
    sender.join();
    EXPECT_TRUE(returned.load());
    EXPECT_FALSE(IsWindow(hwnd.load())) << "a thread's windows end with it";
    CloseHandle(ready);
    CloseHandle(finish);
}

TEST_F(CrossThreadMessageTest, PendingSendIsAnsweredWhenTheWindowIsDestroyed) {
    HWND hwnd = CreateEchoWindow();
    HANDLE sending = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<LRESULT> answer{-1};
    std::thread sender([&] {
        SetEvent(sending);
        answer = SendMessageW(hwnd, kEcho, 5, 0);
    });
    WaitForSingleObject(sending, INFINITE);
    // Whether or not the message got queued in time, the sender is released.
    DestroyWindow(hwnd);
    sender.join();
    EXPECT_TRUE(answer.load() == 0) << answer.load();
    CloseHandle(sending);
}

TEST_F(CrossThreadMessageTest, PostsGoToTheOwningThreadsQueue) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> hwnd{nullptr};
    std::atomic<DWORD> ownerId{0};
    std::atomic<UINT> received{0};
    std::atomic<bool> matchedWindow{false};
    std::thread owner([&] {
        ownerId = GetCurrentThreadId();
        hwnd = CreateEchoWindow();
        SetEvent(ready);
        MSG msg{};
        if (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            received = msg.message;
            matchedWindow = msg.hwnd == hwnd.load();
        }
        GetMessageW(&msg, nullptr, 0, 0);  // the thread message
        received = received + msg.message;
        DestroyWindow(hwnd.load());
    });
    WaitForSingleObject(ready, INFINITE);
    MSG msg{};
    EXPECT_TRUE(PostMessageW(hwnd.load(), kDone, 0, 0));
    EXPECT_TRUE(PostThreadMessageW(ownerId.load(), kEcho, 0, 0));
    owner.join();
    EXPECT_EQ(received.load(), kDone + kEcho);
    EXPECT_TRUE(matchedWindow.load());
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "nothing landed on the poster's queue";
    CloseHandle(ready);
}

TEST_F(CrossThreadMessageTest, OnlyTheOwnerMayDestroyOrDispatch) {
    HWND hwnd = CreateEchoWindow();
    std::atomic<BOOL> destroyed{TRUE};
    std::atomic<DWORD> error{0};
    std::atomic<LRESULT> dispatched{-1};
    std::thread other([&] {
        destroyed = DestroyWindow(hwnd);
        error = GetLastError();
        const MSG msg{hwnd, kEcho, 1, 0, 0, {}};
        dispatched = DispatchMessageW(&msg);
    });
    other.join();
    EXPECT_FALSE(destroyed.load());
    EXPECT_EQ(error.load(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(dispatched.load(), 0);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(DestroyWindow(hwnd));
}

DWORD WINAPI CreateWindowAndEnd(LPVOID out) {
    *static_cast<HWND*>(out) = CreateEchoWindow();
    return 0;
}

TEST_F(CrossThreadMessageTest, ThreadWindowsAreGoneWhenItsHandleIsSignalled) {
    HWND hwnd = nullptr;
    HANDLE thread = CreateThread(nullptr, 0, CreateWindowAndEnd, &hwnd, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_NE(hwnd, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    CloseHandle(thread);
}

}  // namespace
