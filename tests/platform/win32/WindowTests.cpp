#include <memory>

#include "MessageRecorder.h"
#include "SimulatedWindowOf.h"
#include "TestWindow.h"
#include "win32/ModuleIcon.h"

namespace {

using platform::sim::SimulatedWindowOf;
using test_support::DispatchPendingMessages;
using WindowTest = RecordingWindowTest;

struct CreationProbe {
    CREATESTRUCTW create{};
    std::wstring name;
    LRESULT ncCreateResult = TRUE;
    LRESULT createResult = 0;
};
CreationProbe* creationProbe = nullptr;

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (activeRecorder != nullptr) activeRecorder->Record({hwnd, message, wParam, lParam, GetCurrentThreadId()});
    if (message == WM_NCCREATE) return creationProbe->ncCreateResult;
    if (message == WM_CREATE) {
        creationProbe->create = *reinterpret_cast<CREATESTRUCTW*>(lParam);
        creationProbe->name = creationProbe->create.lpszName;
        return creationProbe->createResult;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

ATOM RegisterProbeClass() { return test_support::RegisterTestWindowClass(L"SkyriftProbeWindow", ProbeProc); }

TEST_F(WindowTest, CreationSendsNcCreateCreateAndSizeWithTheCreationData) {
    CreationProbe probe;
    creationProbe = &probe;
    const ATOM atom = RegisterProbeClass();
    ASSERT_NE(atom, 0);
    int param = 0;
    HWND hwnd = CreateWindowExW(0, MAKEINTRESOURCEW(atom), L"probe", WS_OVERLAPPEDWINDOW, 10, 20, 416, 339,
                                nullptr, nullptr, GetModuleHandleW(nullptr), &param);
    ASSERT_NE(hwnd, nullptr);
    created.push_back(hwnd);

    const std::vector<UINT> expected = {WM_NCCREATE, WM_CREATE, WM_SIZE};
    EXPECT_EQ(recorder.Numbers(), expected);
    EXPECT_EQ(probe.create.lpCreateParams, &param);
    EXPECT_EQ(probe.create.cx, 416);
    EXPECT_EQ(probe.create.cy, 339);
    EXPECT_EQ(probe.create.x, 10);
    EXPECT_EQ(probe.create.y, 20);
    EXPECT_EQ(probe.create.style, LONG(WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(probe.name, L"probe");
    RECT client{};
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(recorder.Messages()[2].wParam, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(recorder.Messages()[2].lParam, MAKELPARAM(client.right, client.bottom));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    creationProbe = nullptr;
}

TEST_F(WindowTest, RefusedCreationReturnsNullAndFreesTheWindow) {
    struct Case {
        const char* name;
        LRESULT ncCreate;
        LRESULT create;
        std::vector<UINT> messages;
    };
    const Case cases[] = {
        {"WM_NCCREATE false", FALSE, 0, {WM_NCCREATE, WM_NCDESTROY}},
        {"WM_CREATE -1", TRUE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    RegisterProbeClass();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreationProbe probe;
        probe.ncCreateResult = c.ncCreate;
        probe.createResult = c.create;
        creationProbe = &probe;
        recorder.Clear();
        const size_t windowsBefore = host->Windows().Live().size();
        EXPECT_EQ(CreateWindowExW(0, L"SkyriftProbeWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr),
                  nullptr);
        EXPECT_EQ(recorder.Numbers(), c.messages);
        EXPECT_FALSE(IsWindow(recorder.Messages().front().hwnd));
        EXPECT_EQ(host->Windows().Live().size(), windowsBefore) << "the native window is gone too";
    }
    creationProbe = nullptr;
}

TEST_F(WindowTest, AdjustedRectangleGivesTheRequestedClientArea) {
    struct Case {
        const char* name;
        DWORD style;
        bool framed;
    };
    const Case cases[] = {
        {"overlapped window", WS_OVERLAPPEDWINDOW, true},
        {"popup", WS_POPUP, false},
        {"popup with caption", WS_POPUP | WS_CAPTION, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT rect{0, 0, 600, 335};
        ASSERT_TRUE(AdjustWindowRect(&rect, c.style, FALSE));
        EXPECT_EQ(rect.left < 0 && rect.top < 0 && rect.right > 600 && rect.bottom > 335, c.framed);
        HWND hwnd = CreateRecordingWindow(c.style, rect.right - rect.left, rect.bottom - rect.top);
        ASSERT_NE(hwnd, nullptr);
        RECT client{};
        ASSERT_TRUE(GetClientRect(hwnd, &client));
        EXPECT_EQ(client.right, 600);
        EXPECT_EQ(client.bottom, 335);
        EXPECT_EQ(client.left, 0);
        EXPECT_EQ(client.top, 0);
        EXPECT_EQ(SimulatedWindowOf(hwnd)->Title(), L"test window");
    }
    RECT child{0, 0, 10, 10};
    ASSERT_TRUE(AdjustWindowRect(&child, WS_CHILD | WS_CAPTION, TRUE));
    EXPECT_EQ(child.left, 0);
    EXPECT_EQ(child.bottom, 10);
    EXPECT_FALSE(AdjustWindowRect(nullptr, WS_OVERLAPPEDWINDOW, FALSE));
}

// The program's icon reaches the host with each top-level window made after
// it is set, the same drawing for all of them; without one the host is
// given none.
TEST_F(WindowTest, TopLevelWindowsCarryTheModuleIconToTheHost) {
    HWND before = CreateRecordingWindow();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(SimulatedWindowOf(before)->Icon(), nullptr);

    const auto icon = std::make_shared<const platform::HostWindowIcon>(
        platform::HostWindowIcon{{2, {0xFF000000u, 0xFFFFFFFFu, 0x80FF0000u, 0x00000000u}}});
    platform::win32::SetModuleIcon(icon);
    HWND first = CreateRecordingWindow();
    HWND second = CreateRecordingWindow();
    platform::win32::SetModuleIcon(nullptr);
    HWND after = CreateRecordingWindow();
    ASSERT_TRUE(first != nullptr && second != nullptr && after != nullptr);
    EXPECT_EQ(SimulatedWindowOf(first)->Icon(), icon);
    EXPECT_EQ(SimulatedWindowOf(second)->Icon(), icon);
    EXPECT_EQ(SimulatedWindowOf(after)->Icon(), nullptr);
    EXPECT_EQ(SimulatedWindowOf(before)->Icon(), nullptr) << "a window keeps what it was made with";
}

TEST_F(WindowTest, FirstShowSizesTheWindowAgain) {
    HWND hwnd = CreateRecordingWindow();
    recorder.Clear();
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW)) << "it was hidden";
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_TRUE(SimulatedWindowOf(hwnd)->IsShown());
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOWNORMAL));
    EXPECT_TRUE(UpdateWindow(hwnd));
    const std::vector<UINT> expected = {WM_SIZE};
    EXPECT_EQ(recorder.Numbers(), expected);

    EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_FALSE(SimulatedWindowOf(hwnd)->IsShown());
    ShowWindow(hwnd, SW_SHOW);
    EXPECT_EQ(recorder.Numbers(), expected) << "only the first show sends WM_SIZE";
}

TEST_F(WindowTest, VisibleStyleShowsAtCreation) {
    HWND hwnd = CreateRecordingWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    const std::vector<UINT> expected = {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_SIZE};
    EXPECT_EQ(recorder.Numbers(), expected);
}

TEST_F(WindowTest, CloseRequestRunsTheCloseSequenceThroughDefWindowProc) {
    HWND hwnd = CreateRecordingWindow();
    ShowWindow(hwnd, SW_SHOW);
    auto native = SimulatedWindowOf(hwnd);
    recorder.Clear();
    native->RequestClose();
    EXPECT_TRUE(IsWindow(hwnd)) << "nothing happens before the thread looks at its messages";
    DispatchPendingMessages();
    const std::vector<UINT> expected = {WM_CLOSE, WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(recorder.Numbers(), expected);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(native->IsDestroyed());
    EXPECT_FALSE(native->IsShown());
    EXPECT_EQ(SimulatedWindowOf(hwnd), nullptr);
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

LRESULT CALLBACK QuitOnDestroyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Closed by the user (the close sequence) or destroyed by another client:
// either way the window ends and its thread's message loop with it.
TEST_F(WindowTest, AMainWindowClosedOrDestroyedFromOutsideEndsItsMessageLoop) {
    struct Case {
        const char* name;
        void (platform::sim::SimulatedWindow::*end)();
    };
    const Case cases[] = {
        {"closed", &platform::sim::SimulatedWindow::RequestClose},
        {"destroyed from outside", &platform::sim::SimulatedWindow::DestroyFromOutside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND hwnd = CreateRecordingWindow();
        ShowWindow(hwnd, SW_SHOW);
        const auto native = SimulatedWindowOf(hwnd);
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(QuitOnDestroyProc));
        ((*native).*c.end)();
        MSG msg{};
        int loops = 0;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
            ASSERT_LT(++loops, 100);
        }
        EXPECT_EQ(msg.message, UINT(WM_QUIT));
        EXPECT_EQ(msg.wParam, 0u);
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_TRUE(native->IsDestroyed());
    }
}

TEST_F(WindowTest, NativeResizeAndInputArriveOnTheNextPump) {
    HWND hwnd = CreateRecordingWindow();
    auto native = SimulatedWindowOf(hwnd);
    recorder.Clear();
    native->Resize(640, 480);
    native->SendInput(WM_LBUTTONDOWN, 1, MAKELPARAM(3, 4));
    EXPECT_TRUE(recorder.Numbers().empty());

    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(recorder.Messages().size(), 1u) << "the resize is sent straight to the procedure";
    const RecordedMessage size = recorder.Messages()[0];
    EXPECT_EQ(size.message, UINT(WM_SIZE));
    EXPECT_EQ(size.wParam, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(size.lParam, MAKELPARAM(640, 480));
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    // The input is posted.
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.message, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(msg.lParam, MAKELPARAM(3, 4));
}

struct Subclass {
    WNDPROC previous = nullptr;
    std::vector<UINT> seen;
};
Subclass* subclass = nullptr;

LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    subclass->seen.push_back(message);
    return CallWindowProcW(subclass->previous, hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, SubclassedProcedureSeesMessagesAndPassesThemOn) {
    HWND hwnd = CreateRecordingWindow();
    Subclass state;
    subclass = &state;
    state.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
    EXPECT_EQ(state.previous, RecordingProc);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)), SubclassProc);
    recorder.Clear();

    SendMessageW(hwnd, WM_USER, 0, 0);
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    DispatchPendingMessages();
    const std::vector<UINT> expected = {WM_USER, WM_USER + 1};
    EXPECT_EQ(state.seen, expected);
    EXPECT_EQ(recorder.Numbers(), expected);

    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state.previous));
    SendMessageW(hwnd, WM_USER + 2, 0, 0);
    EXPECT_EQ(state.seen.size(), 2u) << "the restored procedure bypasses the hook";
    subclass = nullptr;
}

TEST_F(WindowTest, WindowDataSlots) {
    HWND hwnd = CreateRecordingWindow();
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0);
    EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 42), 0);
    EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 43), 42);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 43);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE), reinterpret_cast<LONG_PTR>(GetModuleHandleW(nullptr)));
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, 12345), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
    EXPECT_EQ(GetWindowLongPtrW(nullptr, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, ClassRegistryRules) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = L"skyriftrecordingWINDOW";  // the registered name in other case
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    wc.cbSize = sizeof(wc) - 1;
    wc.lpszClassName = L"SkyriftOtherClass";
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegisterClassExW(nullptr), 0);

    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));

    wc.cbSize = sizeof(wc);
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND hwnd = CreateWindowExW(0, L"SkyriftOtherClass", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(UnregisterClassW(L"SkyriftOtherClass", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClassW(L"SkyriftOtherClass", nullptr));
    EXPECT_FALSE(UnregisterClassW(L"SkyriftOtherClass", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F(WindowTest, ChildWindowsNeedAParentAndFollowItsVisibility) {
    EXPECT_EQ(CreateRecordingWindow(WS_CHILD), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TLW_WITH_WSCHILD));
    HWND parent = CreateRecordingWindow();
    HWND child = CreateWindowExW(0, kRecordingClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 40, parent, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    created.push_back(child);
    RECT client{};
    ASSERT_TRUE(GetClientRect(child, &client));
    EXPECT_EQ(client.right, 50);
    EXPECT_EQ(client.bottom, 40);
    EXPECT_EQ(platform::win32::HostWindowOf(child), nullptr);
    EXPECT_FALSE(IsWindowVisible(child)) << "its parent is hidden";
    ShowWindow(parent, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(WindowTest, VisibilityListenersHearChangesOnTheWindowThread) {
    HWND hwnd = CreateRecordingWindow();
    auto native = SimulatedWindowOf(hwnd);
    std::vector<bool> heard;
    const DWORD self = GetCurrentThreadId();
    const uint64_t id = platform::win32::AddVisibilityListener(hwnd, [&](bool visible) {
        EXPECT_EQ(GetCurrentThreadId(), self);
        heard.push_back(visible);
    });
    ASSERT_NE(id, 0u);
    ShowWindow(hwnd, SW_SHOW);
    DispatchPendingMessages();
    native->SetCovered(true);
    DispatchPendingMessages();
    DispatchPendingMessages();  // no change, no notice
    native->SetCovered(false);
    native->SetMinimized(true);
    DispatchPendingMessages();
    native->SetMinimized(false);
    DispatchPendingMessages();
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));

    platform::win32::RemoveVisibilityListener(hwnd, id);
    native->SetCovered(true);
    DispatchPendingMessages();
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(platform::win32::AddVisibilityListener(nullptr, [](bool) {}), 0u);
}

TEST_F(WindowTest, WrappedNativeWindowHasDefWindowProcThatCanBeReplaced) {
    HWND hwnd = platform::win32::WrapNativeWindow(0x5A5A);
    ASSERT_NE(hwnd, nullptr);
    created.push_back(hwnd);
    EXPECT_EQ(SimulatedWindowOf(hwnd)->NativeHandle(), 0x5A5Au);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)), DefWindowProcW);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc));
    SimulatedWindowOf(hwnd)->Resize(30, 20);
    DispatchPendingMessages();
    ASSERT_EQ(recorder.Numbers(), std::vector<UINT>{WM_SIZE});
    EXPECT_EQ(recorder.Messages()[0].lParam, MAKELPARAM(30, 20));
}

}  // namespace
