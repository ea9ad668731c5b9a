// A System V shared-memory segment attached to this process and to the X
// server, through which images travel without being copied into requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <xcb/shm.h>

namespace platform::x11 {

class X11ShmSegment {
public:
    // Null when the server cannot attach it (a remote display, no MIT-SHM).
    static std::unique_ptr<X11ShmSegment> Create(xcb_connection_t* connection, size_t bytes);
    ~X11ShmSegment();
    X11ShmSegment(const X11ShmSegment&) = delete;
    X11ShmSegment& operator=(const X11ShmSegment&) = delete;

    uint8_t* Data() const { return mapping_.get(); }
    size_t Size() const { return size_; }
    xcb_shm_seg_t Id() const { return id_; }
    // This process's mapping of the segment. The server lets go of the
    // segment with this object; the mapping goes once its last holder does.
    const std::shared_ptr<uint8_t>& Mapping() const { return mapping_; }

private:
    X11ShmSegment(xcb_connection_t* connection, std::shared_ptr<uint8_t> mapping, size_t size, xcb_shm_seg_t id)
        : connection_(connection), mapping_(std::move(mapping)), size_(size), id_(id) {}
    xcb_connection_t* connection_;
    std::shared_ptr<uint8_t> mapping_;
    size_t size_;
    xcb_shm_seg_t id_;
};

}  // namespace platform::x11
