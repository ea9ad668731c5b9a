#include "WaylandShmBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include "WaylandProtocols.h"

namespace platform::wayland {

namespace {

void OnBufferRelease(void* data, wl_buffer*) { static_cast<WaylandShmBuffer*>(data)->OnReleased(); }

const wl_buffer_listener kBufferListener{OnBufferRelease};

}  // namespace

std::unique_ptr<WaylandShmBuffer> WaylandShmBuffer::Create(wl_shm* shm, uint32_t width, uint32_t height,
                                                           uint32_t stride, uint32_t format) {
    if (shm == nullptr || width == 0 || height == 0 || stride < width * 4 || width > 32767 || height > 32767) {
        return nullptr;
    }
    const size_t bytes = size_t{stride} * height;
    const int fd = memfd_create("skyrift-shm", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    std::unique_ptr<WaylandShmBuffer> created(new WaylandShmBuffer);
    void* mapped = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
        mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (mapped == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    created->mapping_ = std::shared_ptr<uint8_t>(static_cast<uint8_t*>(mapped), [bytes](uint8_t* pixels) { munmap(pixels, bytes); });
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bytes));
    created->buffer_ = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                                 static_cast<int32_t>(stride), format);
    // The buffer keeps the pool's memory; neither the pool nor the descriptor is needed any more.
    wl_shm_pool_destroy(pool);
    close(fd);
    if (created->buffer_ == nullptr) return nullptr;
    wl_buffer_add_listener(created->buffer_, &kBufferListener, created.get());
    created->width_ = width;
    created->height_ = height;
    created->stride_ = stride;
    created->format_ = format;
    return created;
}

WaylandShmBuffer::~WaylandShmBuffer() {
    if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
}

}  // namespace platform::wayland
