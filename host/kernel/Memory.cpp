#include "host/kernel/Memory.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <cstdio>
#include <cstring>

#include "host/win/WinError.h"

namespace {

// VmSize of this process in bytes, 0 when it cannot be read.
ULONGLONG MappedBytes() {
  FILE* status = fopen("/proc/self/status", "re");
  if (!status) return 0;
  char line[256];
  unsigned long long kib = 0;
  while (fgets(line, sizeof line, status))
    if (sscanf(line, "VmSize: %llu kB", &kib) == 1) break;
  fclose(status);
  return kib * 1024;
}

}  // namespace

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* lpBuffer) {
  if (!lpBuffer || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return host::FailFromErrno();
  const ULONGLONG unit = info.mem_unit ? info.mem_unit : 1;
  lpBuffer->ullTotalPhys = info.totalram * unit;
  lpBuffer->ullAvailPhys = (info.freeram + info.bufferram) * unit;
  lpBuffer->ullTotalPageFile = (info.totalram + info.totalswap) * unit;
  lpBuffer->ullAvailPageFile = (info.freeram + info.bufferram + info.freeswap) * unit;
  lpBuffer->dwMemoryLoad =
      lpBuffer->ullTotalPhys
          ? static_cast<DWORD>(100 - lpBuffer->ullAvailPhys * 100 / lpBuffer->ullTotalPhys)
          : 0;

  ULONGLONG space = ULONGLONG{1} << 47;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < space)
    space = limit.rlim_cur;
  const ULONGLONG mapped = MappedBytes();
  lpBuffer->ullTotalVirtual = space;
  lpBuffer->ullAvailVirtual = mapped < space ? space - mapped : 0;
  lpBuffer->ullAvailExtendedVirtual = 0;
  return TRUE;
}
