// Which X extensions a connection may use, with the versions we rely on.
// Each connection asks for itself: the server keeps the negotiated version
// per client, and XFIXES refuses every request before its QueryVersion.
#pragma once

#include <cstdint>

#include <xcb/xcb.h>

namespace platform::x11 {

struct X11Extensions {
    bool shm = false;          // MIT-SHM images
    bool shmPixmaps = false;   // pixmaps backed by a segment
    bool damage = false;       // DAMAGE 1.1
    uint8_t damageFirstEvent = 0;
    bool xfixes = false;       // XFIXES 2.0 or later: regions and cursor images
    uint8_t xfixesFirstEvent = 0;
    bool randr = false;        // RandR 1.2 or later: change notifications
    bool randrMonitors = false;  // RandR 1.5: monitors
    uint8_t randrFirstEvent = 0;
    bool xinput2 = false;      // XInput 2.2: raw motion on the root
    uint8_t xinputOpcode = 0;
    bool present = false;      // Present 1.0
    uint8_t presentOpcode = 0;
};

// Sends every query first and only then reads the replies.
// Sends the questions for every extension's opcode (and BIG-REQUESTS'), so
// that once a round trip after them is back, libxcb has every answer queued
// and never waits for one.
void AskForExtensions(xcb_connection_t* connection);
X11Extensions QueryExtensions(xcb_connection_t* connection);

}  // namespace platform::x11
