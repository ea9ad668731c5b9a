// GetVersionExW and GetModuleHandleW.
#include <atomic>

#include "EntryPoint.h"
#include "ReportedVersion.h"

namespace platform::win32 {
namespace {

constexpr DWORD kBuildNumber = 19045;
// Both numbers in one word, so that a reader never sees half an update.
std::atomic<uint64_t> reportedVersion{uint64_t(10) << 32 | 0};

// Any fixed non-null value: nothing reads through the program's instance.
char programImage;

}  // namespace

void SetReportedOSVersion(DWORD major, DWORD minor) { reportedVersion = uint64_t(major) << 32 | minor; }

}  // namespace platform::win32

using namespace platform::win32;

extern "C" BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        if (lpVersionInformation == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
        const DWORD size = lpVersionInformation->dwOSVersionInfoSize;
        if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
            return Fail(ERROR_INVALID_PARAMETER, FALSE);
        }
        const uint64_t version = reportedVersion.load();
        lpVersionInformation->dwMajorVersion = DWORD(version >> 32);
        lpVersionInformation->dwMinorVersion = DWORD(version);
        lpVersionInformation->dwBuildNumber = kBuildNumber;
        lpVersionInformation->dwPlatformId = VER_PLATFORM_WIN32_NT;
        lpVersionInformation->szCSDVersion[0] = L'\0';
        if (size == sizeof(OSVERSIONINFOEXW)) {
            auto* extended = reinterpret_cast<LPOSVERSIONINFOEXW>(lpVersionInformation);
            extended->wServicePackMajor = 0;
            extended->wServicePackMinor = 0;
            extended->wSuiteMask = 0x0100;  // single-user terminal services
            extended->wProductType = 1;     // workstation
            extended->wReserved = 0;
        }
        return TRUE;
    });
}

extern "C" HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
    // The program is the only module of the process.
    if (lpModuleName != nullptr) return Fail(ERROR_MOD_NOT_FOUND, HMODULE(nullptr));
    return reinterpret_cast<HMODULE>(&programImage);
}
