// Memory for images: zero-filled, 64-byte aligned, and, when large, on
// transparent huge pages where the system allows them (fewer TLB misses for
// the rotated copies, which step through a row per pixel, and for the
// stretch, which jumps between rows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::raster {

class PixelStorageDelete {
public:
    explicit PixelStorageDelete(size_t alignment = 64) : alignment_(alignment) {}
    void operator()(uint8_t* bytes) const;

private:
    size_t alignment_;
};

using PixelStorage = std::unique_ptr<uint8_t[], PixelStorageDelete>;

// Throws std::bad_alloc.
PixelStorage AllocatePixelStorage(size_t bytes);

}  // namespace platform::raster
