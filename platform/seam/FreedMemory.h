// Handing memory that the process has freed back to the system. The
// allocator gives threads pools of their own and keeps what each pool once
// held; a rebuild frees a whole generation of devices, surfaces and capture
// threads, and the next generation's pools would come on top, so the
// resident size would climb with every rebuild.
#pragma once

namespace platform {

// Once at program start, before any thread: a few pools for all threads
// (their steady state allocates nothing, so they hardly ever contend).
// MALLOC_ARENA_MAX, when set, has the last word.
void LimitAllocatorPools();
// Where a generation ends, never per frame.
void ReturnFreedMemory();

}  // namespace platform
