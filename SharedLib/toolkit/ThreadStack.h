#pragma once
// Where a thread's stack lies, for the worker threads' creation log line.

#include "host/win/WinTypes.h"

// The top (highest address, exclusive) of the thread's stack; 0 after logging
// "GetStackBaseAddr() VirtualQuery() call failed, Error: %d" at error level.
ULONG_PTR GetStackBaseAddr(HANDLE thread);
// The size of the thread's stack reservation; 0 with the same line on failure.
SIZE_T GetStackExtent(HANDLE thread);
inline SIZE_T GetStackSize(HANDLE thread) { return GetStackExtent(thread); }
