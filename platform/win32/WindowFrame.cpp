#include "WindowFrame.h"

#include "EntryPoint.h"

namespace platform::win32 {
namespace {

constexpr LONG kBorder = 8;        // sizing border on every side
constexpr LONG kCaption = 23;      // title bar above the top border
constexpr LONG kMenuBar = 20;

}  // namespace

FrameMargins FrameMarginsOf(DWORD style, bool menu) {
    // Child windows and bare pop-ups have no frame; every overlapped window
    // gets border and caption.
    if ((style & WS_CHILD) != 0) return {};
    if ((style & WS_POPUP) != 0 && (style & (WS_CAPTION | WS_THICKFRAME)) == 0) return {};
    FrameMargins margins{kBorder, kBorder + kCaption, kBorder, kBorder};
    if (menu) margins.top += kMenuBar;
    return margins;
}

}  // namespace platform::win32

using namespace platform::win32;

extern "C" BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
    if (lpRect == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    const FrameMargins margins = FrameMarginsOf(dwStyle, bMenu != FALSE);
    lpRect->left -= margins.left;
    lpRect->top -= margins.top;
    lpRect->right += margins.right;
    lpRect->bottom += margins.bottom;
    return TRUE;
}
