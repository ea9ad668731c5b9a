// The keys of the shared surface's keyed mutex, the one contract between the
// capture threads and the presentation thread: a capture thread acquires
// CAPTURE_KEY and releases PRESENTATION_KEY, presentation acquires
// PRESENTATION_KEY and releases CAPTURE_KEY, so they take strict turns.
#pragma once

#include <windows.h>

constexpr UINT64 CAPTURE_KEY = 0;
constexpr UINT64 PRESENTATION_KEY = 1;
