#include "host/kernel/Memory.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "host/win/WinError.h"

namespace {

using host::MemorySources;
using Fields = std::map<std::string, ULONGLONG, std::less<>>;

constexpr ULONGLONG kUserSpace = ULONGLONG{1} << 47;

bool ReadText(const std::string& path, std::string* text) {
  FILE* file = fopen(path.c_str(), "re");
  if (!file) return false;
  char buffer[4096];
  size_t count = 0;
  text->clear();
  while ((count = fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, count);
  fclose(file);
  return true;
}

template <typename Visit>
void ForEachLine(const std::string& text, Visit visit) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    visit(text.substr(start, end - start));
    start = end + 1;
  }
}

// The "Name:  value [kB]" lines of a proc file (meminfo, self/status), values in bytes.
bool ReadFields(const std::string& path, Fields* fields) {
  std::string text;
  if (!ReadText(path, &text)) return false;
  ForEachLine(text, [fields](const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return;
    const char* number = line.c_str() + colon + 1;
    char* unit = nullptr;
    const ULONGLONG value = strtoull(number, &unit, 10);
    if (unit != number) (*fields)[line.substr(0, colon)] = strstr(unit, "kB") ? value * 1024 : value;
  });
  return true;
}

ULONGLONG Field(const Fields& fields, const char* name, ULONGLONG otherwise) {
  const auto it = fields.find(name);
  return it == fields.end() ? otherwise : it->second;
}

// A cgroup value file: a number of bytes, or "max" for none (kNoLimit).
bool ReadCgroupValue(const std::string& path, ULONGLONG* value) {
  std::string text;
  if (!ReadText(path, &text)) return false;
  if (text.compare(0, 3, "max") == 0) {
    *value = MemorySources::kNoLimit;
    return true;
  }
  char* end = nullptr;
  *value = strtoull(text.c_str(), &end, 10);
  return end != text.c_str();
}

// The least room left under the limits of the cgroup at `relative` (as /proc/self/cgroup names it)
// in the hierarchy mounted at `mount`, and of every cgroup above it: a parent's limit binds its
// children too. A folder that is not there (the root has no limit files; a container may see its
// own cgroup as the root) is passed over.
ULONGLONG CgroupRoom(const std::string& mount, std::string relative, const char* limitFile, const char* usageFile) {
  ULONGLONG room = MemorySources::kNoLimit;
  while (!relative.empty() && relative.back() == '/') relative.pop_back();
  for (;;) {
    const std::string folder = mount + relative + "/";
    ULONGLONG limit = 0, usage = 0;
    if (ReadCgroupValue(folder + limitFile, &limit) && limit != MemorySources::kNoLimit &&
        ReadCgroupValue(folder + usageFile, &usage))
      room = std::min(room, limit > usage ? limit - usage : 0);
    if (relative.empty()) break;
    relative.erase(relative.rfind('/'));
  }
  return room;
}

// The room under the memory limits of the process's cgroups, v2 and v1; kNoLimit when none is set.
ULONGLONG CgroupsRoom(const MemorySources& sources) {
  std::string text;
  if (!ReadText(sources.procFolder + "/self/cgroup", &text)) return MemorySources::kNoLimit;
  ULONGLONG room = MemorySources::kNoLimit;
  ForEachLine(text, [&](const std::string& line) {
    // hierarchy-ID:controller-list:cgroup-path; v2 is "0::path".
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) return;
    const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    const std::string path = line.substr(second + 1);
    if (line.compare(0, first, "0") == 0 && controllers == ",,") {
      // Unified hierarchy: at the top of the folder, or in unified/ beside v1 hierarchies.
      room = std::min(room, CgroupRoom(sources.cgroupFolder, path, "memory.max", "memory.current"));
      room = std::min(room, CgroupRoom(sources.cgroupFolder + "/unified", path, "memory.max", "memory.current"));
    } else if (controllers.find(",memory,") != std::string::npos) {
      room = std::min(room, CgroupRoom(sources.cgroupFolder + "/memory", path, "memory.limit_in_bytes", "memory.usage_in_bytes"));
    }
  });
  return room;
}

}  // namespace

namespace host {

MemorySources SystemMemorySources() {
  MemorySources sources;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) sources.addressSpaceLimit = limit.rlim_cur;
  return sources;
}

BOOL ReadMemoryStatus(const MemorySources& sources, MEMORYSTATUSEX* lpBuffer) {
  if (!lpBuffer || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Fields memory;
  if (!ReadFields(sources.procFolder + "/meminfo", &memory)) return host::FailFromErrno();
  const ULONGLONG total = Field(memory, "MemTotal", 0);
  if (total == 0) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  // Kernels before 3.14 have no MemAvailable: free memory and buffers, as sysinfo gives them.
  const ULONGLONG available =
      std::min(total, Field(memory, "MemAvailable", Field(memory, "MemFree", 0) + Field(memory, "Buffers", 0)));
  lpBuffer->ullTotalPhys = total;
  lpBuffer->ullAvailPhys = available;
  lpBuffer->ullTotalPageFile = total + Field(memory, "SwapTotal", 0);
  lpBuffer->ullAvailPageFile = available + Field(memory, "SwapFree", 0);
  lpBuffer->dwMemoryLoad = static_cast<DWORD>(100 - available * 100 / total);

  Fields status;
  ReadFields(sources.procFolder + "/self/status", &status);
  const ULONGLONG mapped = Field(status, "VmSize", 0);
  const ULONGLONG space = std::min(kUserSpace, sources.addressSpaceLimit);
  lpBuffer->ullTotalVirtual = space;
  lpBuffer->ullAvailVirtual = std::min({available, CgroupsRoom(sources), mapped < space ? space - mapped : 0});
  lpBuffer->ullAvailExtendedVirtual = 0;
  return TRUE;
}

}  // namespace host

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* lpBuffer) { return host::ReadMemoryStatus(host::SystemMemorySources(), lpBuffer); }

namespace host {

void* AllocateLargeBlock(size_t bytes) {
  constexpr size_t kHugePage = size_t{2} << 20;
  if (bytes == 0) return nullptr;
  void* block = nullptr;
  if (posix_memalign(&block, kHugePage, bytes) != 0) return nullptr;
  // Only whole huge pages can be backed by one; the advice is a wish, refused without harm.
  if (const size_t whole = bytes / kHugePage * kHugePage) madvise(block, whole, MADV_HUGEPAGE);
  return block;
}

void FreeLargeBlock(void* block) { free(block); }

}  // namespace host
