#pragma once
// Waits until every handle is signalled, by polling: each handle is tested with a zero wait, in
// order, every 50 ms (so an auto-reset event may be consumed by the test). 0 when all are
// signalled; WAIT_TIMEOUT (258) once more than `timeout` ms have passed on the program tick
// (INFINITE never passes). Used by the thread start handshake.

#include "host/win/WinTypes.h"

DWORD WaitForAllHandles(DWORD count, const HANDLE* handles, DWORD timeout);

// The same; the flag is ignored.
DWORD WaitForAllObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeout);
