#include "FreedMemory.h"

#include <malloc.h>

#include <cstdlib>

namespace platform {

namespace {
constexpr int kAllocatorPools = 2;
}

void LimitAllocatorPools() {
    if (std::getenv("MALLOC_ARENA_MAX") == nullptr) mallopt(M_ARENA_MAX, kAllocatorPools);
}

void ReturnFreedMemory() { malloc_trim(0); }

}  // namespace platform
