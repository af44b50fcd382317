#pragma once
// Waiting on kernel objects.
//
// WaitForMultipleObjects takes up to 64 handles of any kind (events, mutexes, threads,
// processes, sockets, serial ports). When several are signalled the lowest index wins and only
// that object is acquired: an auto-reset event further up the array stays set. Every wait and
// sleep is also a point where a suspended or terminated thread parks (see Thread.h).

#include "host/kernel/Handle.h"

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);
void Sleep(DWORD dwMilliseconds);
