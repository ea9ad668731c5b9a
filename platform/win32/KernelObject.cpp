#include "KernelObject.h"

namespace platform::win32 {

// Both are never destroyed: detached threads may still wait at process exit.
std::mutex& DispatcherMutex() {
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

std::condition_variable& DispatcherSignal() {
    static std::condition_variable* const signal = new std::condition_variable;
    return *signal;
}

}  // namespace platform::win32
