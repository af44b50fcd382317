#pragma once
// Where a thread's stack lies, for the worker threads' creation log line.

#include "host/win/WinTypes.h"

// An address in the thread's stack where it is now: for no thread or the calling thread's pseudo
// handle, one inside the caller's frame; for another thread, its stack pointer. 0 after logging
// the thread handle and the system error when that cannot be read.
ULONG_PTR GetThreadStackAddress(HANDLE thread);
// The top (highest address, exclusive) of the thread's stack; 0 after logging
// "GetStackBaseAddr() VirtualQuery() call failed, Error: %d" at error level.
ULONG_PTR GetStackBaseAddr(HANDLE thread);
// The size of the thread's stack reservation; 0 with the same line on failure.
SIZE_T GetStackExtent(HANDLE thread);
inline SIZE_T GetStackSize(HANDLE thread) { return GetStackExtent(thread); }
