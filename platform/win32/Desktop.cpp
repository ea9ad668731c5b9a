#include "EntryPoint.h"
#include "DesktopObject.h"
#include "HandleTable.h"
#include "ThreadMessaging.h"
#include "seam/Host.h"

using namespace platform;
using namespace platform::win32;

extern "C" HDESK WINAPI OpenInputDesktop(DWORD, BOOL, ACCESS_MASK) {
    return Guarded<HDESK>(nullptr, [&]() -> HDESK {
        if (PlannedLastError("OpenInputDesktop")) return nullptr;
        // The secure desktop or a locked session: no access, as for a service.
        if (!CurrentHost().Outputs().CanOpenInputDesktop()) return Fail(ERROR_ACCESS_DENIED, HDESK(nullptr));
        return static_cast<HDESK>(HandleTable::Instance().Insert(std::make_shared<DesktopObject>()));
    });
}

extern "C" BOOL WINAPI SetThreadDesktop(HDESK hDesktop) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        if (PlannedLastError("SetThreadDesktop")) return FALSE;
        if (!HandleTable::Instance().LookupAs<DesktopObject>(hDesktop)) return Fail(ERROR_INVALID_HANDLE, FALSE);
        // A thread that already has windows stays on its desktop.
        if (CurrentThreadOwnsWindows()) return Fail(ERROR_BUSY, FALSE);
        return TRUE;
    });
}

extern "C" BOOL WINAPI CloseDesktop(HDESK hDesktop) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        if (!HandleTable::Instance().LookupAs<DesktopObject>(hDesktop)) return Fail(ERROR_INVALID_HANDLE, FALSE);
        HandleTable::Instance().Remove(hDesktop);
        return TRUE;
    });
}
