// Test extension: the operating-system version that GetVersionExW reports
// (10.0 unless changed).
#pragma once

#include <windows.h>

namespace platform::win32 {

void SetReportedOSVersion(DWORD major, DWORD minor);

}  // namespace platform::win32
