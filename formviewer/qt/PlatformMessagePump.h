// Runs our platform's message queue of the main thread inside the toolkit's
// event loop: what other threads post to the panel (the occlusion notices of
// the swap chain) and the notices of the main thread's native windows are
// dispatched to their window procedures a few milliseconds after they arrive.
#pragma once

#include <QTimer>

class TPlatformMessagePump {
public:
    // Starts pumping; made on the main thread.
    TPlatformMessagePump();

    // Dispatches everything waiting now; main thread only.
    static void DispatchPending();

private:
    QTimer Timer;
};
