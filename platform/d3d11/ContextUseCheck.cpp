#include "ContextUseCheck.h"

#include <cstdio>
#include <cstdlib>

namespace platform::d3d11 {

namespace {

uint64_t ThisThreadToken() {
    static std::atomic<uint64_t> next{1};
    thread_local const uint64_t token = next.fetch_add(1, std::memory_order_relaxed);
    return token;
}

}  // namespace

void ContextUseCheck::Enter() {
    const uint64_t self = ThisThreadToken();
    uint64_t inside = 0;
    if (user_.compare_exchange_strong(inside, self, std::memory_order_acquire, std::memory_order_relaxed)) {
        depth_ = 1;
        return;
    }
    if (inside == self) {
        ++depth_;
        return;
    }
    std::fputs("An ID3D11DeviceContext was used from two threads at once: the immediate context is not "
               "thread-safe\n",
               stderr);
    std::fflush(stderr);
    std::abort();
}

void ContextUseCheck::Leave() {
    if (--depth_ == 0) user_.store(0, std::memory_order_release);
}

}  // namespace platform::d3d11
