#include "MainThreadCall.h"

std::mutex& MainThreadHandOverLock() {
    // Never destroyed: workers may still pass it while the program ends.
    static std::mutex* const Lock = new std::mutex;
    return *Lock;
}
