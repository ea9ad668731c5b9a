// MessageBoxW: shown by the host on the calling thread, which it blocks.
#include <string>

#include "EntryPoint.h"
#include "seam/Host.h"

using namespace platform;
using namespace platform::win32;

extern "C" int WINAPI MessageBoxW(HWND, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    return Guarded<int>(0, [&] {
        const std::wstring text = lpText != nullptr ? lpText : L"";
        // A box without a caption is titled "Error", as the real one is.
        const std::wstring caption = lpCaption != nullptr ? lpCaption : L"Error";
        return CurrentHost().MessageBoxes().Show(text, caption, uType);
    });
}
