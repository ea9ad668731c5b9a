#include <functional>

#include "TestWindow.h"
#include "Win32TestFixture.h"

namespace {

using FaultInjectionTest = Win32Test;

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

DWORD WINAPI Nothing(LPVOID) { return 0; }

void RegisterPlainClass() { ASSERT_NE(test_support::RegisterTestWindowClass(L"SkyriftPlainWindow", PlainProc), 0); }

TEST_F(FaultInjectionTest, EachPlannedCallFailsOnceWithTheCode) {
    RegisterPlainClass();
    HDESK desktop = OpenInputDesktop(0, FALSE, GENERIC_ALL);
    ASSERT_NE(desktop, nullptr);

    // Each call returns true on success and cleans up what it made.
    struct Case {
        const char* call;
        std::function<bool()> run;
    };
    const Case cases[] = {
        {"CreateEventW",
         [] {
             HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
             return h != nullptr && CloseHandle(h);
         }},
        {"LoadCursorW", [] { return LoadCursorW(nullptr, IDC_ARROW) != nullptr; }},
        {"RegisterClassExW",
         [] {
             WNDCLASSEXW wc{};
             wc.cbSize = sizeof(wc);
             wc.lpfnWndProc = PlainProc;
             wc.lpszClassName = L"SkyriftFaultClass";
             return RegisterClassExW(&wc) != 0 && UnregisterClassW(L"SkyriftFaultClass", nullptr);
         }},
        {"CreateWindowExW",
         [] {
             HWND hwnd = CreateWindowExW(0, L"SkyriftPlainWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr,
                                         nullptr, nullptr, nullptr);
             return hwnd != nullptr && DestroyWindow(hwnd);
         }},
        {"OpenInputDesktop",
         [] {
             HDESK d = OpenInputDesktop(0, FALSE, GENERIC_ALL);
             return d != nullptr && CloseDesktop(d);
         }},
        {"SetThreadDesktop", [desktop] { return SetThreadDesktop(desktop) != FALSE; }},
        {"CreateThread",
         [] {
             HANDLE t = CreateThread(nullptr, 0, Nothing, nullptr, 0, nullptr);
             return t != nullptr && WaitForSingleObject(t, INFINITE) == WAIT_OBJECT_0 && CloseHandle(t);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const uint32_t checksBefore = host->Faults().CallCount(c.call);
        host->Faults().FailCall(c.call, 2, HRESULT(ERROR_NOT_ENOUGH_QUOTA));
        EXPECT_TRUE(c.run()) << "the first use is not planned to fail";
        SetLastError(0);
        EXPECT_FALSE(c.run());
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_QUOTA));
        EXPECT_TRUE(c.run()) << "only one use fails";
        EXPECT_EQ(host->Faults().CallCount(c.call), checksBefore + 3);
    }
    CloseDesktop(desktop);
}

TEST_F(FaultInjectionTest, FailedCreationLeavesNoWindowBehind) {
    RegisterPlainClass();
    host->Faults().FailCall("CreateWindowExW", 1, HRESULT(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(CreateWindowExW(0, L"SkyriftPlainWindow", L"", 0, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_TRUE(host->Windows().Live().empty());
}

}  // namespace
