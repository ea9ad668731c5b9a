#include <atomic>
#include <thread>

#include "Win32TestFixture.h"

namespace {

using ThreadTest = Win32Test;

DWORD WINAPI ReturnParameter(LPVOID parameter) { return DWORD(reinterpret_cast<uintptr_t>(parameter)); }

DWORD WINAPI WaitForEventThenReturn7(LPVOID parameter) {
    WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
    return 7;
}

struct IdProbe {
    std::atomic<DWORD> seen{0};
};

DWORD WINAPI RecordOwnId(LPVOID parameter) {
    static_cast<IdProbe*>(parameter)->seen = GetCurrentThreadId();
    return 0;
}

TEST_F(ThreadTest, ExitCodeIsReportedAfterTheHandleIsSignalled) {
    DWORD id = 0;
    HandleCloser thread{CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(uintptr_t(1234)), 0, &id)};
    ASSERT_NE(thread.handle, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(thread.handle, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread.handle, &code));
    EXPECT_EQ(code, 1234u);
    // An ended thread stays signalled.
    EXPECT_EQ(WaitForSingleObject(thread.handle, 0), WAIT_OBJECT_0);
}

TEST_F(ThreadTest, RunningThreadIsStillActiveAndNotSignalled) {
    HandleCloser release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HandleCloser thread{CreateThread(nullptr, 0, WaitForEventThenReturn7, release.handle, 0, nullptr)};
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread.handle, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread.handle, 0), DWORD(WAIT_TIMEOUT));
    SetEvent(release.handle);
    EXPECT_EQ(WaitForSingleObject(thread.handle, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread.handle, &code));
    EXPECT_EQ(code, 7u);
}

TEST_F(ThreadTest, SuspendedThreadRunsOnlyAfterResume) {
    IdProbe probe;
    DWORD id = 0;
    HandleCloser thread{CreateThread(nullptr, 0, RecordOwnId, &probe, CREATE_SUSPENDED, &id)};
    ASSERT_NE(thread.handle, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread.handle, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(probe.seen.load(), 0u);
    EXPECT_EQ(ResumeThread(thread.handle), 1u);
    EXPECT_EQ(WaitForSingleObject(thread.handle, INFINITE), WAIT_OBJECT_0);
    // The thread knows itself by the identifier its creator was given.
    EXPECT_EQ(probe.seen.load(), id);
    EXPECT_EQ(ResumeThread(thread.handle), 0u);
}

TEST_F(ThreadTest, WaitAllOnSeveralThreadsReturnsWhenTheLastEnds) {
    HandleCloser release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE threads[3];
    for (HANDLE& t : threads) t = CreateThread(nullptr, 0, WaitForEventThenReturn7, release.handle, 0, nullptr);
    EXPECT_EQ(WaitForMultipleObjectsEx(3, threads, TRUE, 0, FALSE), DWORD(WAIT_TIMEOUT));
    SetEvent(release.handle);
    EXPECT_EQ(WaitForMultipleObjectsEx(3, threads, TRUE, INFINITE, FALSE), WAIT_OBJECT_0);
    for (HANDLE t : threads) EXPECT_TRUE(CloseHandle(t));
}

TEST_F(ThreadTest, ClosingTheHandleEarlyLetsTheThreadFinish) {
    HandleCloser done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID event) -> DWORD { return SetEvent(static_cast<HANDLE>(event)) ? 0 : 1; }, done.handle,
        CREATE_SUSPENDED, nullptr);
    ResumeThread(thread);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_EQ(WaitForSingleObject(done.handle, INFINITE), WAIT_OBJECT_0);
}

TEST_F(ThreadTest, ThreadCallsOnBadHandlesFail) {
    HandleCloser event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    DWORD code = 0;
    for (HANDLE bad : {HANDLE(nullptr), INVALID_HANDLE_VALUE, event.handle}) {
        SetLastError(0);
        EXPECT_EQ(ResumeThread(bad), DWORD(-1));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(GetExitCodeThread(bad, &code));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(ThreadTest, ThreadIdsAreStablePerThreadAndDistinct) {
    const DWORD mine = GetCurrentThreadId();
    EXPECT_EQ(GetCurrentThreadId(), mine);
    std::atomic<DWORD> other{0};
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other.load(), 0u);
    EXPECT_NE(other.load(), mine);
}

TEST_F(ThreadTest, LastErrorBelongsToEachThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    std::atomic<DWORD> seenThere{1};
    std::thread([&] {
        seenThere = GetLastError();
        SetLastError(ERROR_BUSY);
    }).join();
    EXPECT_EQ(seenThere.load(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

}  // namespace
