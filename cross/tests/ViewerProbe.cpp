// Watches a running WindowViewer.exe from beside it, as a user would see it:
// its window (class, title, client size), then the box it shows. On a runtime
// without occlusion notices (Wine) the set-up stops at that registration, so
// the box must carry that step's text with the very code the runtime returns
// for it, which the probe asks the runtime for itself. It then closes the box
// with its OK button. Exit code 0 when everything matched.
//
//   ViewerProbe.exe [seconds to wait for the box, default 60]
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "ProbeSupport.h"

namespace {

constexpr wchar_t kViewerClass[] = L"VelmarSkyrift";
constexpr wchar_t kViewerTitle[] = L"Velmar Skyrift (converted from Halvern sample)";
constexpr LONG kClientWidth = 600;
constexpr LONG kClientHeight = 335;
constexpr wchar_t kBoxClass[] = L"#32770";
constexpr wchar_t kBoxTitle[] = L"Error";

int Fail(const char* what) {
    std::printf("ViewerProbe: FAIL: %s\n", what);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int seconds = argc > 1 ? _wtoi(argv[1]) : 60;
    HWND box = nullptr;
    HWND viewer = nullptr;
    for (int waited = 0; waited < seconds * 10 && box == nullptr; ++waited) {
        viewer = FindWindowW(kViewerClass, nullptr);
        box = FindWindowW(kBoxClass, kBoxTitle);
        if (box == nullptr) Sleep(100);
    }
    if (viewer == nullptr) return Fail("no window of class VelmarSkyrift appeared");
    if (box == nullptr) return Fail("no box titled \"Error\" appeared");

    int failures = 0;
    const std::wstring title = WindowText(viewer);
    std::printf("ViewerProbe: window \"%s\"\n", Narrow(title).c_str());
    if (title != kViewerTitle) failures += Fail("the window's title differs");
    RECT client{};
    GetClientRect(viewer, &client);
    std::printf("ViewerProbe: client area %ld x %ld\n", client.right - client.left, client.bottom - client.top);
    if (client.right - client.left != kClientWidth || client.bottom - client.top != kClientHeight) {
        failures += Fail("the client area is not 600 x 335");
    }

    const std::wstring message = BoxMessage(box);
    std::printf("ViewerProbe: box \"%s\"\n", Narrow(message).c_str());
    HRESULT registration = S_OK;
    if (!OcclusionRegistrationResult(viewer, registration)) {
        failures += Fail("no DXGI factory to ask about occlusion registration");
    } else if (SUCCEEDED(registration)) {
        failures += Fail("this runtime registers occlusion windows, so the box comes from a later step");
    } else {
        std::printf("ViewerProbe: the runtime's registration gives %08lX\n", static_cast<unsigned long>(registration));
        if (message != OcclusionFailureText(registration)) {
            failures += Fail("the box's text is not the failure table's text for that code");
        }
    }

    // The OK button, as a click would.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    std::printf("ViewerProbe: %s\n", failures == 0 ? "all matched; box closed" : "box closed");
    return failures == 0 ? 0 : 1;
}
