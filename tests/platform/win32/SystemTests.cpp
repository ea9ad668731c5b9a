#include <float.h>

#include <thread>

#include "Win32TestFixture.h"
#include "win32/ReportedVersion.h"
#include "win32/WindowAccess.h"

namespace {

using SystemTest = Win32Test;

TEST_F(SystemTest, VersionDependsOnTheRecordSize) {
    struct Case {
        const char* name;
        DWORD size;
        BOOL result;
    };
    const Case cases[] = {
        {"basic record", sizeof(OSVERSIONINFOW), TRUE},
        {"extended record", sizeof(OSVERSIONINFOEXW), TRUE},
        {"zero", 0, FALSE},
        {"one byte short", sizeof(OSVERSIONINFOEXW) - 1, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OSVERSIONINFOEXW info{};
        info.dwOSVersionInfoSize = c.size;
        SetLastError(0);
        EXPECT_EQ(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)), c.result);
        if (c.result) {
            EXPECT_EQ(info.dwMajorVersion, 10u);
            EXPECT_EQ(info.dwMinorVersion, 0u);
            EXPECT_EQ(info.dwBuildNumber, 19045u);
            EXPECT_EQ(info.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
        } else {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
            EXPECT_EQ(info.dwMajorVersion, 0u);
        }
    }
    EXPECT_FALSE(GetVersionExW(nullptr));
}

TEST_F(SystemTest, ReportedVersionCanBeChanged) {
    platform::win32::SetReportedOSVersion(6, 1);
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info));
    platform::win32::SetReportedOSVersion(10, 0);
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
}

TEST_F(SystemTest, MessageBoxesAreRecordedWithTheirThread) {
    EXPECT_EQ(MessageBoxW(nullptr, L"Failed to present with 887A0005", L"Error", MB_OK), IDOK);
    std::thread([] { MessageBoxW(nullptr, L"from a worker", nullptr, MB_OK | MB_ICONERROR); }).join();
    const auto boxes = host->MessageBoxes().Shown();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"Failed to present with 887A0005");
    EXPECT_EQ(boxes[0].caption, L"Error");
    EXPECT_EQ(boxes[0].type, UINT(MB_OK));
    EXPECT_EQ(boxes[0].thread, std::this_thread::get_id());
    EXPECT_EQ(boxes[1].caption, L"Error") << "a missing caption defaults to Error";
    EXPECT_EQ(boxes[1].type, UINT(MB_OK | MB_ICONERROR));
    EXPECT_NE(boxes[1].thread, std::this_thread::get_id());
    host->MessageBoxes().Clear();
    EXPECT_TRUE(host->MessageBoxes().Shown().empty());
}

TEST_F(SystemTest, OnlyTheSystemArrowCursorLoads) {
    EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
    struct Case {
        const char* name;
        HINSTANCE instance;
        LPCWSTR cursor;
    };
    const Case cases[] = {
        {"other system cursor", nullptr, MAKEINTRESOURCEW(32513)},
        {"from the program", GetModuleHandleW(nullptr), IDC_ARROW},
        {"by name", nullptr, L"arrow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(LoadCursorW(c.instance, c.cursor), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    }
}

TEST_F(SystemTest, PerformanceCounterFollowsTheHostClock) {
    LARGE_INTEGER frequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 10'000'000);
    LARGE_INTEGER before{};
    LARGE_INTEGER after{};
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    Sleep(250);
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    EXPECT_EQ(after.QuadPart - before.QuadPart, 2'500'000);

    host->Clock().FailNextCounterReads(2);
    EXPECT_FALSE(QueryPerformanceCounter(&after));
    EXPECT_FALSE(QueryPerformanceCounter(&after));
    EXPECT_TRUE(QueryPerformanceCounter(&after));
    host->Clock().SetFrequencyAvailable(false);
    EXPECT_FALSE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 0);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

TEST_F(SystemTest, InputDesktopAccessComesFromTheHost) {
    HDESK desktop = OpenInputDesktop(0, FALSE, GENERIC_ALL);
    ASSERT_NE(desktop, nullptr);
    EXPECT_TRUE(SetThreadDesktop(desktop));
    EXPECT_TRUE(CloseDesktop(desktop));
    EXPECT_FALSE(CloseDesktop(desktop));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(SetThreadDesktop(desktop));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    host->Outputs().SetCanOpenInputDesktop(false);
    SetLastError(0);
    EXPECT_EQ(OpenInputDesktop(0, FALSE, GENERIC_ALL), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(SystemTest, ThreadWithWindowsCannotSwitchDesktop) {
    HDESK desktop = OpenInputDesktop(0, FALSE, GENERIC_ALL);
    std::thread([&] {
        HWND hwnd = platform::win32::WrapNativeWindow(1);
        EXPECT_FALSE(SetThreadDesktop(desktop));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
        DestroyWindow(hwnd);
        EXPECT_TRUE(SetThreadDesktop(desktop));
    }).join();
    CloseDesktop(desktop);
}

TEST_F(SystemTest, ControlfpMasksAndUnmasksInvalidOperation) {
    const unsigned int original = _controlfp(0, 0);
    // Values are read while unmasked and checked after the masks are back,
    // so that nothing in the checks can trap.
    const unsigned int unmasked = _controlfp(0, _EM_INVALID);
    unsigned int inThread = 0;
    std::thread([&] { inThread = _controlfp(0, 0); }).join();
    const unsigned int remasked = _controlfp(_EM_INVALID, _EM_INVALID);

    EXPECT_EQ(original & _MCW_EM, unsigned(_MCW_EM)) << "everything masked by default";
    EXPECT_EQ(unmasked & _EM_INVALID, 0u);
    EXPECT_EQ(unmasked & _EM_ZERODIVIDE, unsigned(_EM_ZERODIVIDE)) << "other masks untouched";
    EXPECT_EQ(inThread & _EM_INVALID, 0u) << "new threads inherit the masks";
    EXPECT_EQ(remasked, original);
}

TEST_F(SystemTest, ProgramModuleHandle) {
    EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
    EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(nullptr));
    EXPECT_EQ(GetModuleHandleW(L"d3d11.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

TEST_F(SystemTest, ReplacedHostStaysUsable) {
    platform::IHost& before = platform::CurrentHost();
    std::weak_ptr<platform::sim::SimulatedHost> old = host;
    host.reset();
    host = platform::sim::InstallSimulatedHostForTest();
    EXPECT_EQ(&platform::CurrentHost(), host.get());
    EXPECT_FALSE(old.expired()) << "a thread may still be using it";
    EXPECT_STREQ(before.Name(), "simulated");
}

}  // namespace
