// Sleep and the performance counter, all from the host's clock.
#include "EntryPoint.h"
#include "seam/Host.h"

using namespace platform;
using namespace platform::win32;

extern "C" VOID WINAPI Sleep(DWORD dwMilliseconds) {
    GuardedVoid([&] { CurrentHost().Clock().Sleep(dwMilliseconds); });
}

extern "C" BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        if (lpPerformanceCount == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
        int64_t ticks = 0;
        if (!CurrentHost().Clock().QueryCounter(ticks)) return Fail(ERROR_INVALID_FUNCTION, FALSE);
        lpPerformanceCount->QuadPart = ticks;
        return TRUE;
    });
}

extern "C" BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        if (lpFrequency == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
        int64_t ticksPerSecond = 0;
        if (!CurrentHost().Clock().QueryFrequency(ticksPerSecond)) {
            lpFrequency->QuadPart = 0;
            return Fail(ERROR_INVALID_FUNCTION, FALSE);
        }
        lpFrequency->QuadPart = ticksPerSecond;
        return TRUE;
    });
}
