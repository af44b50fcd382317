#pragma once
// Memory figures of the machine and of what the process can still get.

#include <cstddef>
#include <string>

#include "host/win/WinTypes.h"

struct MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;  // percent of physical memory in use
  ULONGLONG ullTotalPhys;
  ULONGLONG ullAvailPhys;      // MemAvailable: free memory plus what the kernel can reclaim
  ULONGLONG ullTotalPageFile;  // physical memory plus swap
  ULONGLONG ullAvailPageFile;
  ULONGLONG ullTotalVirtual;  // the process's usable address space
  ULONGLONG ullAvailVirtual;  // what the process can still get (below)
  ULONGLONG ullAvailExtendedVirtual;
};

// dwLength must be sizeof(MEMORYSTATUSEX). The address space is the RLIMIT_AS limit when one is
// set, else the 47-bit user space of x86-64 and AArch64 Linux. The available virtual memory is the
// least of: the available physical memory, the room left under the memory limit of the process's
// cgroup and of each cgroup above it, and the address space not yet mapped (VmSize). On a 64-bit
// process the free address space alone is terabytes and would never run short.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* lpBuffer);

namespace host {

// Where the memory figures are read: the proc folder (meminfo, self/status, self/cgroup), the
// folder the cgroup hierarchies are mounted under (v2 at its top or in unified/, v1 in memory/),
// and the RLIMIT_AS soft limit. Tests point them at prepared files.
struct MemorySources {
  static constexpr ULONGLONG kNoLimit = ~ULONGLONG{0};
  std::string procFolder = "/proc";
  std::string cgroupFolder = "/sys/fs/cgroup";
  ULONGLONG addressSpaceLimit = kNoLimit;
};

// The running system's folders and the process's own RLIMIT_AS.
MemorySources SystemMemorySources();
// GlobalMemoryStatusEx from the given sources; fails when meminfo cannot be read.
BOOL ReadMemoryStatus(const MemorySources& sources, MEMORYSTATUSEX* lpBuffer);

// A block for a large table that is read at scattered places: aligned to 2 MiB and, where the
// kernel offers it, backed by huge pages, which saves most of the address-translation misses
// such reads cost. Null for 0 bytes or when memory is short; FreeLargeBlock gives it back.
void* AllocateLargeBlock(size_t bytes);
void FreeLargeBlock(void* block);

}  // namespace host
