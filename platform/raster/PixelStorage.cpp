#include "raster/PixelStorage.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace platform::raster {

namespace {

constexpr size_t kLineAlignment = 64;
constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

void PixelStorageDelete::operator()(uint8_t* bytes) const {
    ::operator delete[](bytes, std::align_val_t{alignment_});
}

PixelStorage AllocatePixelStorage(size_t bytes) {
    if (bytes < kHugePage) {
        PixelStorage storage(static_cast<uint8_t*>(::operator new[](bytes, std::align_val_t{kLineAlignment})),
                             PixelStorageDelete(kLineAlignment));
        std::memset(storage.get(), 0, bytes);
        return storage;
    }
    // Whole huge pages of our own, advised before the first touch so that
    // the zero fill already faults them in as huge pages. Where the advice
    // is refused, ordinary pages do.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    PixelStorage storage(static_cast<uint8_t*>(::operator new[](rounded, std::align_val_t{kHugePage})),
                         PixelStorageDelete(kHugePage));
    madvise(storage.get(), rounded, MADV_HUGEPAGE);
    std::memset(storage.get(), 0, bytes);
    return storage;
}

}  // namespace platform::raster
