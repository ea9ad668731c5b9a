#include "X11MessageBoxes.h"

#include "X11MessageBox.h"

namespace platform::x11 {

int X11MessageBoxes::Show(const std::wstring& text, const std::wstring& caption, uint32_t type) {
    return ShowMessageBox(displayName_, text, caption, type);
}

}  // namespace platform::x11
