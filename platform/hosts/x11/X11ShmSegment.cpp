#include "X11ShmSegment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include "X11Reply.h"

namespace platform::x11 {

std::unique_ptr<X11ShmSegment> X11ShmSegment::Create(xcb_connection_t* connection, size_t bytes) {
    if (bytes == 0) return nullptr;
    const int shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmId < 0) return nullptr;
    void* address = shmat(shmId, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shmId, IPC_RMID, nullptr);
        return nullptr;
    }
    const xcb_shm_seg_t id = xcb_generate_id(connection);
    const xcb_void_cookie_t attached = xcb_shm_attach_checked(connection, id, static_cast<uint32_t>(shmId), 0);
    const bool answered = RoundTrip(connection);
    XcbPtr<xcb_generic_error_t> error(answered ? xcb_request_check(connection, attached) : nullptr);
    // Marked for removal now: the kernel frees it once both sides detach,
    // even when this process dies.
    shmctl(shmId, IPC_RMID, nullptr);
    if (!answered || error) {
        shmdt(address);
        return nullptr;
    }
    std::shared_ptr<uint8_t> mapping(static_cast<uint8_t*>(address), [](uint8_t* data) { shmdt(data); });
    return std::unique_ptr<X11ShmSegment>(new X11ShmSegment(connection, std::move(mapping), bytes, id));
}

X11ShmSegment::~X11ShmSegment() {
    xcb_shm_detach(connection_, id_);
    xcb_flush(connection_);
}

}  // namespace platform::x11
