#include "PortalDialog.h"

#include <cstdlib>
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

namespace {

bool Shows(MutterDesktop& desktop, Picture& now, Box& dialog) {
    return desktop.Capture(now) && FindDialog(now, dialog);
}

// Still the same dialog where it was (what shows next, a box or the
// program's own window, is somewhere else or of another size).
bool StillThere(MutterDesktop& desktop, Picture& now, const Box& dialog) {
    Box seen;
    if (!Shows(desktop, now, seen)) return false;
    return std::abs(seen.left - dialog.left) <= 2 && std::abs(seen.top - dialog.top) <= 2 &&
           std::abs(seen.right - dialog.right) <= 2 && std::abs(seen.bottom - dialog.bottom) <= 2;
}

// The Share button is pale until a monitor is ticked, then a strong blue.
bool ShareEnabled(const Picture& now, const Box& dialog) {
    const uint8_t* p = now.At(uint32_t(dialog.right - 20), uint32_t(dialog.top + 12));
    return p[0] < 110 && p[2] > 180;
}

}  // namespace

bool AnswerScreenShare(MutterDesktop& desktop, bool share, int rows, std::chrono::milliseconds timeout) {
    using namespace std::chrono_literals;
    Box dialog;
    Picture now;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!Shows(desktop, now, dialog)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(200ms);
    }
    // Drawn, but perhaps not yet taking input: a person looks again when a
    // click did nothing.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::this_thread::sleep_for(300ms);
        if (share) {
            if (!ShareEnabled(now, dialog)) {
                for (int row = 0; row < rows; ++row) {
                    desktop.Click((dialog.left + dialog.right) / 2.0, dialog.top + kFirstRowY + row * kRowPitch);
                    std::this_thread::sleep_for(150ms);
                }
                std::this_thread::sleep_for(200ms);
                if (!StillThere(desktop, now, dialog)) return true;
                if (!ShareEnabled(now, dialog)) continue;
            }
            desktop.Click(dialog.right - kButtonInset, dialog.top + kHeaderY);
        } else {
            desktop.Click(dialog.left + kButtonInset, dialog.top + kHeaderY);
        }
        std::this_thread::sleep_for(500ms);
        if (!StillThere(desktop, now, dialog)) return true;
    }
    return false;
}

}  // namespace gnome_test
