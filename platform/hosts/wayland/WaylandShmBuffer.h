// A wl_buffer over anonymous shared memory of our own: made once for a size
// and format and reused for every frame, so steady state allocates nothing.
// `Busy` tracks the compositor's hold on it between a commit and its release.
// The memory stays mapped while anyone holds `Mapping`, after the buffer too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct wl_buffer;
struct wl_shm;

namespace platform::wayland {

class WaylandShmBuffer {
public:
    // Null when the memory or the buffer cannot be made.
    static std::unique_ptr<WaylandShmBuffer> Create(wl_shm* shm, uint32_t width, uint32_t height, uint32_t stride,
                                                    uint32_t format);
    ~WaylandShmBuffer();
    WaylandShmBuffer(const WaylandShmBuffer&) = delete;
    WaylandShmBuffer& operator=(const WaylandShmBuffer&) = delete;

    bool Fits(uint32_t width, uint32_t height, uint32_t stride, uint32_t format) const {
        return width == width_ && height == height_ && stride == stride_ && format == format_;
    }
    wl_buffer* Get() const { return buffer_; }
    uint8_t* Pixels() const { return mapping_.get(); }
    const std::shared_ptr<uint8_t>& Mapping() const { return mapping_; }
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    uint32_t Stride() const { return stride_; }
    uint32_t Format() const { return format_; }
    bool Busy() const { return busy_; }
    void MarkBusy() { busy_ = true; }
    void OnReleased() { busy_ = false; }

private:
    WaylandShmBuffer() = default;

    wl_buffer* buffer_ = nullptr;
    std::shared_ptr<uint8_t> mapping_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t stride_ = 0;
    uint32_t format_ = 0;
    bool busy_ = false;
};

}  // namespace platform::wayland
