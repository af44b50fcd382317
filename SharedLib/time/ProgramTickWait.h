#pragma once
// Waiting for kernel objects with a time-out on the program tick.
//
// Like WaitForMultipleObjects (wait for any, the lowest signalled index wins): WAIT_OBJECT_0 + i,
// WAIT_TIMEOUT once `timeout` ms have passed on the program tick since `startTick`, or
// WAIT_FAILED. With the tick driven by hand the time-out follows the driver; otherwise the
// program tick follows real time and this is the plain wait.

#include "host/win/WinTypes.h"

DWORD WaitForObjectsOnProgramTick(DWORD count, const HANDLE* handles, DWORD timeout);
// The same, with the time-out counted from an earlier tick (a deadline set before the wait).
DWORD WaitForObjectsOnProgramTickSince(DWORD count, const HANDLE* handles, DWORD startTick, DWORD timeout);
