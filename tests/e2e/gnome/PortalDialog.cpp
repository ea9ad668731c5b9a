#include "PortalDialog.h"

#include <thread>

#include "DesktopPictures.h"

namespace gnome_test {

namespace {

// The dialog's places, from its top-left corner (xdg-desktop-portal-gnome
// 43): the first monitor's row and the distance between rows; Cancel and
// Share in its header, this far in from its sides.
constexpr int32_t kFirstRowY = 176;
constexpr int32_t kRowPitch = 55;
constexpr int32_t kHeaderY = 22;
constexpr int32_t kButtonInset = 45;

}  // namespace

bool AnswerScreenShare(MutterDesktop& desktop, bool share, int rows, std::chrono::milliseconds timeout) {
    using namespace std::chrono_literals;
    Box dialog;
    Picture now;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (desktop.Capture(now) && FindDialog(now, dialog)) break;
        dialog = {};
        std::this_thread::sleep_for(200ms);
    }
    if (dialog.Empty()) return false;
    // Drawn, but perhaps not yet taking input.
    std::this_thread::sleep_for(300ms);
    if (share) {
        for (int row = 0; row < rows; ++row) {
            desktop.Click((dialog.left + dialog.right) / 2.0, dialog.top + kFirstRowY + row * kRowPitch);
            std::this_thread::sleep_for(150ms);
        }
        desktop.Click(dialog.right - kButtonInset, dialog.top + kHeaderY);
    } else {
        desktop.Click(dialog.left + kButtonInset, dialog.top + kHeaderY);
    }
    std::this_thread::sleep_for(200ms);
    return true;
}

}  // namespace gnome_test
