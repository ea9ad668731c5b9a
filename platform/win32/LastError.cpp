// GetLastError/SetLastError and the fault plan check of the entry points.
#include "EntryPoint.h"
#include "seam/Host.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

extern "C" DWORD WINAPI GetLastError(void) { return lastError; }

extern "C" VOID WINAPI SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

namespace platform::win32 {

bool PlannedLastError(std::string_view call) {
    HRESULT code = S_OK;
    if (!CurrentHost().Faults().ShouldFail(call, code)) return false;
    SetLastError(DWORD(code));
    return true;
}

}  // namespace platform::win32
