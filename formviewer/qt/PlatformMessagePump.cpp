#include "PlatformMessagePump.h"

#include <windows.h>

namespace {

// Native windows and other threads cannot wake the toolkit's loop, so the
// queue is looked at this often; an occlusion notice waits at most this long.
constexpr int PumpIntervalMs = 5;

}  // namespace

TPlatformMessagePump::TPlatformMessagePump() {
    Timer.setInterval(PumpIntervalMs);
    QObject::connect(&Timer, &QTimer::timeout, &DispatchPending);
    Timer.start();
}

void TPlatformMessagePump::DispatchPending() {
    MSG Message;
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
}
