// Win32 thread identifiers for every thread of the process, whether it was
// started by CreateThread or not.
#pragma once

#include <windows.h>

namespace platform::win32 {

// A fresh identifier (never 0, never reused).
DWORD NewThreadId();
// Makes `id` the calling thread's identifier; CreateThread reports the id
// before the thread runs, so the new thread takes the one it was given.
void AdoptThreadId(DWORD id);

}  // namespace platform::win32
