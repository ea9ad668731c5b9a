// LoadCursorW: the system's arrow is the only cursor there is.
#include "EntryPoint.h"

using namespace platform::win32;

namespace {
// A shared system cursor: any fixed non-null value, never freed.
const HCURSOR kArrowCursor = reinterpret_cast<HCURSOR>(uintptr_t(0x10003));
}  // namespace

extern "C" HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
    return Guarded<HCURSOR>(nullptr, [&]() -> HCURSOR {
        if (PlannedLastError("LoadCursorW")) return nullptr;
        // The program itself carries no cursor resources.
        if (hInstance != nullptr || lpCursorName != IDC_ARROW) {
            return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, HCURSOR(nullptr));
        }
        return kArrowCursor;
    });
}
