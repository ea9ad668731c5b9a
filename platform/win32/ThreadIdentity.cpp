#include "ThreadIdentity.h"

#include <atomic>

namespace platform::win32 {
namespace {

std::atomic<DWORD> nextThreadId{0x1000};
thread_local DWORD currentThreadId = 0;

}  // namespace

DWORD NewThreadId() { return nextThreadId.fetch_add(4); }

void AdoptThreadId(DWORD id) { currentThreadId = id; }

}  // namespace platform::win32

extern "C" DWORD WINAPI GetCurrentThreadId(void) {
    using namespace platform::win32;
    if (currentThreadId == 0) currentThreadId = NewThreadId();
    return currentThreadId;
}
