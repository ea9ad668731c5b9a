#include "FreedMemory.h"

#include <malloc.h>

#include <cstdlib>

namespace platform {

namespace {

constexpr int kAllocatorPools = 2;

// Under a sanitizer its own allocator owns the heap, and the C library's
// pools that these calls work on were never set up.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLibraryAllocator = false;
#else
constexpr bool kLibraryAllocator = true;
#endif

}  // namespace

void LimitAllocatorPools() {
    if (kLibraryAllocator && std::getenv("MALLOC_ARENA_MAX") == nullptr) mallopt(M_ARENA_MAX, kAllocatorPools);
}

void ReturnFreedMemory() {
    if (kLibraryAllocator) malloc_trim(0);
}

}  // namespace platform
