// The version record the engine reads once when it is loaded.
#include <gtest/gtest.h>

#include "CommonUnit.h"
#include "win32/ReportedVersion.h"

namespace {

// Nothing before this test calls ReadOSVersionInfo: the record must have been
// filled while the engine was loaded.
TEST(OSVersionTest, FilledAtStartUpAndReadAgainOnRequest) {
    EXPECT_EQ(OSVersionInfo.dwOSVersionInfoSize, sizeof(OSVERSIONINFOEXW));
    EXPECT_EQ(OSVersionInfo.dwMajorVersion, 10u);
    EXPECT_EQ(OSVersionInfo.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));

    platform::win32::SetReportedOSVersion(6, 1);
    ReadOSVersionInfo();
    platform::win32::SetReportedOSVersion(10, 0);
    EXPECT_EQ(OSVersionInfo.dwMajorVersion, 6u);
    EXPECT_EQ(OSVersionInfo.dwMinorVersion, 1u);
    EXPECT_EQ(OSVersionInfo.dwOSVersionInfoSize, sizeof(OSVERSIONINFOEXW));
}

}  // namespace
