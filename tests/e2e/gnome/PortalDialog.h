// The GNOME portal's "Screen Share" dialog, answered as a person would:
// found in the desktop's picture, its monitors' rows ticked, then Share (or
// Cancel) pressed with mutter's virtual pointer.
#pragma once

#include <chrono>

#include "MutterDesktop.h"

namespace gnome_test {

// Waits up to `timeout` for the dialog; false when none showed.
bool AnswerScreenShare(MutterDesktop& desktop, bool share, int rows,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace gnome_test
