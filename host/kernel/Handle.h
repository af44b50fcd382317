#pragma once
// The calls that act on any kernel handle: closing and duplicating it, and reading, writing and
// flushing the objects that take I/O (files, serial ports). A handle names an entry in the
// process-wide handle table; what stands behind it is the kernel layer's own business
// (host/kernel/detail/KernelObject.h, for the host layer only).

#include "host/win/WinError.h"
#include "host/win/WinTypes.h"

BOOL CloseHandle(HANDLE hObject);
BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     HANDLE* lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              void* lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               void* lpOverlapped);
BOOL FlushFileBuffers(HANDLE hFile);
