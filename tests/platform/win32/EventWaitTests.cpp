#include <functional>
#include <thread>

#include "Win32TestFixture.h"

namespace {

using EventWaitTest = Win32Test;

HANDLE NewEvent(bool manualReset, bool initialState) {
    return CreateEventW(nullptr, manualReset, initialState, nullptr);
}

TEST_F(EventWaitTest, ResetModesDecideWhatASatisfiedWaitLeaves) {
    struct Case {
        const char* name;
        bool manualReset;
        bool initialState;
        DWORD first;
        DWORD second;
    };
    const Case cases[] = {
        {"manual, set", true, true, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {"manual, clear", true, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {"auto, set", false, true, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {"auto, clear", false, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandleCloser event{NewEvent(c.manualReset, c.initialState)};
        ASSERT_NE(event.handle, nullptr);
        EXPECT_EQ(WaitForSingleObject(event.handle, 0), c.first);
        EXPECT_EQ(WaitForSingleObjectEx(event.handle, 10, FALSE), c.second);
    }
}

TEST_F(EventWaitTest, SetAndResetChangeTheState) {
    HandleCloser event{NewEvent(true, false)};
    ASSERT_TRUE(SetEvent(event.handle));
    EXPECT_EQ(WaitForSingleObject(event.handle, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(event.handle));
    EXPECT_EQ(WaitForSingleObject(event.handle, 0), WAIT_TIMEOUT);
}

TEST_F(EventWaitTest, WaitAnyReportsTheLowestSignalledIndex) {
    HandleCloser a{NewEvent(true, false)};
    HandleCloser b{NewEvent(false, true)};
    HandleCloser c{NewEvent(true, true)};
    const HANDLE handles[] = {a.handle, b.handle, c.handle};
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
    // The auto-reset event was consumed by that wait; the next one is c.
    EXPECT_EQ(WaitForMultipleObjectsEx(3, handles, FALSE, 0, FALSE), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), DWORD(WAIT_TIMEOUT));
}

TEST_F(EventWaitTest, WaitAllConsumesNothingUntilEveryObjectIsSignalled) {
    HandleCloser autoA{NewEvent(false, true)};
    HandleCloser autoB{NewEvent(false, false)};
    HandleCloser manual{NewEvent(true, true)};
    const HANDLE handles[] = {autoA.handle, autoB.handle, manual.handle};

    EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(autoA.handle, 0), WAIT_OBJECT_0) << "a failed wait-all took a share";

    SetEvent(autoA.handle);
    SetEvent(autoB.handle);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoA.handle, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(autoB.handle, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(manual.handle, 0), WAIT_OBJECT_0);
}

TEST_F(EventWaitTest, TimedWaitsFollowTheClockScale) {
    HandleCloser event{NewEvent(true, false)};
    // Test clock: a long time-out costs no real time.
    EXPECT_EQ(WaitForSingleObject(event.handle, 60'000), DWORD(WAIT_TIMEOUT));
    host->Clock().SetWaitScale(1e-3);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event.handle, 20'000), DWORD(WAIT_TIMEOUT));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST_F(EventWaitTest, BadArgumentsFailWithoutCrashing) {
    HANDLE closed = NewEvent(true, true);
    ASSERT_TRUE(CloseHandle(closed));
    HandleCloser live{NewEvent(true, true)};
    const HANDLE withClosed[] = {live.handle, closed};
    const HANDLE twice[] = {live.handle, live.handle};
    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
    for (HANDLE& h : many) h = live.handle;

    struct Case {
        const char* name;
        std::function<DWORD()> call;
        DWORD error;
    };
    const Case cases[] = {
        {"closed handle", [&] { return WaitForSingleObject(closed, 0); }, ERROR_INVALID_HANDLE},
        {"null handle", [&] { return WaitForSingleObject(nullptr, INFINITE); }, ERROR_INVALID_HANDLE},
        {"invalid value", [&] { return WaitForSingleObjectEx(INVALID_HANDLE_VALUE, 0, FALSE); },
         ERROR_INVALID_HANDLE},
        {"closed among live", [&] { return WaitForMultipleObjects(2, withClosed, FALSE, INFINITE); },
         ERROR_INVALID_HANDLE},
        {"count 0", [&] { return WaitForMultipleObjects(0, many, FALSE, 0); }, ERROR_INVALID_PARAMETER},
        {"too many", [&] { return WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, 0); },
         ERROR_INVALID_PARAMETER},
        {"null array", [&] { return WaitForMultipleObjectsEx(1, nullptr, TRUE, 0, FALSE); },
         ERROR_INVALID_PARAMETER},
        {"same object twice, all", [&] { return WaitForMultipleObjects(2, twice, TRUE, 0); },
         ERROR_INVALID_PARAMETER},
        {"set closed", [&] { return DWORD(SetEvent(closed)); }, ERROR_INVALID_HANDLE},
        {"reset closed", [&] { return DWORD(ResetEvent(closed)); }, ERROR_INVALID_HANDLE},
        {"close twice", [&] { return DWORD(CloseHandle(closed)); }, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        const DWORD result = c.call();
        EXPECT_TRUE(result == WAIT_FAILED || result == FALSE) << result;
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The largest legal count works.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many, FALSE, 0), WAIT_OBJECT_0);
}

TEST_F(EventWaitTest, HandlesAreNotReusedAfterClosing) {
    HANDLE first = NewEvent(true, true);
    CloseHandle(first);
    HandleCloser second{NewEvent(false, false)};
    EXPECT_NE(first, second.handle);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_FAILED);
}

TEST_F(EventWaitTest, NamedEventsOpenTheSameObject) {
    HandleCloser first{CreateEventW(nullptr, TRUE, FALSE, L"skyrift-test-event")};
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    HandleCloser second{CreateEventW(nullptr, TRUE, FALSE, L"skyrift-test-event")};
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    SetEvent(first.handle);
    EXPECT_EQ(WaitForSingleObject(second.handle, 0), WAIT_OBJECT_0);
}

TEST_F(EventWaitTest, SetFromAnotherThreadWakesAnInfiniteWait) {
    HandleCloser event{NewEvent(false, false)};
    std::thread setter([&] { SetEvent(event.handle); });
    EXPECT_EQ(WaitForSingleObject(event.handle, INFINITE), WAIT_OBJECT_0);
    setter.join();
}

TEST_F(EventWaitTest, WaitAllWakesOnlyWhenTheLastObjectIsSet) {
    HandleCloser a{NewEvent(false, false)};
    HandleCloser b{NewEvent(false, false)};
    const HANDLE handles[] = {a.handle, b.handle};
    std::thread setter([&] {
        SetEvent(a.handle);
        SetEvent(b.handle);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, INFINITE), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), DWORD(WAIT_TIMEOUT));
}

}  // namespace
