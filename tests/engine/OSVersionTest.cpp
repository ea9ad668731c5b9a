// The version record the engine reads once when it is loaded.
#include <gtest/gtest.h>

#include "CommonUnit.h"

namespace {

// Nothing in this program calls ReadOSVersionInfo: the record must have been
// filled while the engine was loaded.
TEST(OSVersionTest, FilledAtStartUpWithTheExtendedRecord) {
    EXPECT_EQ(OSVersionInfo.dwOSVersionInfoSize, sizeof(OSVERSIONINFOEXW));
    EXPECT_GE(OSVersionInfo.dwMajorVersion, 6u);
    EXPECT_EQ(OSVersionInfo.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
}

}  // namespace
