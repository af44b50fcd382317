#pragma once
// Memory figures of the machine and of the process's address space.

#include "host/win/WinTypes.h"

struct MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;  // percent of physical memory in use
  ULONGLONG ullTotalPhys;
  ULONGLONG ullAvailPhys;
  ULONGLONG ullTotalPageFile;  // physical memory plus swap
  ULONGLONG ullAvailPageFile;
  ULONGLONG ullTotalVirtual;  // the process's usable address space
  ULONGLONG ullAvailVirtual;  // what of it is not mapped yet
  ULONGLONG ullAvailExtendedVirtual;
};

// dwLength must be sizeof(MEMORYSTATUSEX). The address space is the RLIMIT_AS limit when one is
// set, else the 47-bit user space of x86-64 and AArch64 Linux; what is mapped comes from
// /proc/self/status.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* lpBuffer);
