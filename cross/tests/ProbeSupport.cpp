#include "ProbeSupport.h"

#include <dxgi1_2.h>
#include <wrl/client.h>

#include <cwchar>
#include <iterator>

using Microsoft::WRL::ComPtr;

std::string Narrow(const std::wstring& Text) {
    std::string Out;
    for (const wchar_t C : Text) Out += C < 0x80 ? char(C) : '?';
    return Out;
}

std::wstring WindowText(HWND Window) {
    std::wstring Text(size_t(SendMessageW(Window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    const LRESULT Length = SendMessageW(Window, WM_GETTEXT, Text.size(), reinterpret_cast<LPARAM>(Text.data()));
    Text.resize(size_t(Length));
    return Text;
}

std::wstring ClassOf(HWND Window) {
    wchar_t Name[128] = {};
    GetClassNameW(Window, Name, int(std::size(Name)));
    return Name;
}

std::wstring BoxMessage(HWND Box) {
    std::wstring Found;
    EnumChildWindows(
        Box,
        [](HWND Child, LPARAM Context) -> BOOL {
            if (_wcsicmp(ClassOf(Child).c_str(), L"Static") != 0 || GetWindowTextLengthW(Child) == 0) return TRUE;
            *reinterpret_cast<std::wstring*>(Context) = WindowText(Child);
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&Found));
    return Found;
}

bool OcclusionRegistrationResult(HWND Window, HRESULT& Result) {
    ComPtr<IDXGIFactory2> Factory;
    if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory2), reinterpret_cast<void**>(Factory.GetAddressOf())))) {
        return false;
    }
    DWORD Cookie = 0;
    Result = Factory->RegisterOcclusionStatusWindow(Window, WM_USER, &Cookie);
    if (SUCCEEDED(Result)) Factory->UnregisterOcclusionStatus(Cookie);
    return true;
}

std::wstring OcclusionFailureText(HRESULT Result) {
    wchar_t Text[128];
    std::swprintf(Text, std::size(Text), L"Failed to register for occlusion message with %lX",
                  static_cast<unsigned long>(Result));
    return Text;
}
